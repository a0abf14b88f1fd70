/*
 * Tests packed files: a 26-byte header followed by a zlib stream enciphered with TQuorinCipher
 * under a key, "Zepdul" by default. Writing turns every line break into CR LF, stores the text in
 * the code page or, when the code page cannot hold it, as UTF-8, streams it through
 * PackedStreamWriter, and replaces the target whole. Reading checks the header, tag and format
 * number, then deciphers and inflates within a size bound; a refusal gives a reason and leaves
 * outputs alone or emptied. The global operator new below records the largest request while a flag
 * is set, so bad files can be shown never to cause an allocation larger than the file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "EnvTestSupport.h"
#include "FileFaults.h"
#include "FileRights.h"
#include "Platform.h"
#include "core/EnrollDevicesList.h"
#include "env/PackedFile.h"
#include "env/PackedStream.h"
#include "env/QuorinCipher.h"
#include "env/Settings.h"
#include "sys/SystemError.h"

// The largest single allocation while a watch is on: reading a refused file must never ask for
// more memory than the file holds.
namespace {
// Set only around the two reads under test, so the test's own allocations and GoogleTest's are not
// counted.
std::atomic<bool> gWatchAllocations{false};
// The largest size requested while the watch was on; it is reset to 0 before each case.
std::atomic<std::size_t> gLargestAllocation{0};
} // namespace

// The replacements pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // The size is recorded before malloc, so a request that then fails with bad_alloc still
    // counts.
    if (gWatchAllocations.load(std::memory_order_relaxed) && size > gLargestAllocation.load())
        gLargestAllocation = size;
    // malloc(0) may return null, which would look like a failure; asking for one byte gives a
    // distinct pointer, as operator new must.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    // Both deletes use free because every block came from malloc above; the sized form ignores its
    // size.
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// The header that a file with tag Tarvik and format number 1 begins with. The length 26 is given
// explicitly because the literal holds zero bytes, which would otherwise end the string early.
const std::string kHeader{"H\0C\0"
                          "7\0"
                          "\x06\0\0\0"
                          "T\0a\0r\0v\0i\0k\0"
                          "\x01\0\0\0",
                          26};

std::string Deflate(const std::string& data)
{
    // compressBound gives the largest output possible, so compress2 cannot run out of room, and
    // size then holds the real length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

std::string Inflate(const std::string& data)
{
    // The output buffer is 1 MiB (1,048,576 bytes). A larger result makes uncompress fail, and the
    // EXPECT_EQ shows that.
    std::string out(1 << 20, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                         static_cast<uLong>(data.size())),
              Z_OK);
    out.resize(size);
    return out;
}

std::string RandomText(std::size_t size)
{
    // A fixed seed gives the same letters on every call, so files written from them can be
    // compared. Random letters also compress poorly, which the size-limited writes rely on.
    std::mt19937 random(7);
    std::string text(size, ' ');
    for (char& c : text)
        c = static_cast<char>('a' + random() % 26);
    return text;
}

class PackedFileTest : public testing::Test {
protected:
    // TARVIK_CODEPAGE is cleared so the default code page applies. Settings are reset before and
    // after each test so a changed PackKey does not reach other tests.
    PackedFileTest() : codePage("TARVIK_CODEPAGE", std::nullopt) { ResetSettings(); }
    ~PackedFileTest() override { ResetSettings(); }

    fs::path file(const char* name = "Devices.dev") const { return dir.path() / name; }

    test::TempDir dir;
    test::ScopedEnv codePage;
};

TEST_F(PackedFileTest, AnEmptyDeviceListIsTheHeaderAndTheEncipheredStreamOf33Bytes)
{
    const std::string document = TEnrollDevicesList().GetJSonText();
    // The empty list's JSON is 31 bytes; with CR LF added it becomes the 33 bytes of the test's
    // name.
    ASSERT_EQ(document.size(), 31u);
    EXPECT_TRUE(WritePackedText(file().string(), document));

    const std::string bytes = test::ReadFile(file());
    ASSERT_GT(bytes.size(), kHeader.size());
    EXPECT_EQ(bytes.substr(0, 26), kHeader);
    const std::string stream = bytes.substr(26);
    // Exactly the stream of zlib's default settings, enciphered from its first byte under "Zepdul".
    EXPECT_EQ(stream, TQuorinCipher::EncodeString("Zepdul", Deflate(document + "\r\n")));
    // Deciphering and then inflating the bytes after the header gives the text back, so the cipher
    // wraps the deflated stream and not the other way round.
    EXPECT_EQ(Inflate(TQuorinCipher::DecodeString("Zepdul", stream)), document + "\r\n");
    // The device list gets the restricted rights of a file that holds secrets.
    EXPECT_EQ(test::RightsOf(file()), test::SecretRights());

    std::string text = "unchanged";
    EXPECT_TRUE(ReadPackedText(file().string(), text));
    EXPECT_EQ(text, document + "\r\n");
}

// zlib's output does not depend on how its input is cut, so a file packed piece by piece is the
// same file; here the reference is zlib's one-call compression.
TEST_F(PackedFileTest, TextPackedInPiecesIsTheTextPackedAtOnce)
{
    std::string text;
    // About 400,000 bytes of repetitive JSON and then 50,000 random letters, so the deflater sees
    // both compressible and incompressible stretches across many blocks.
    for (int i = 0; text.size() < 400'000; ++i)
        text += "{\"EmpId\":" + std::to_string(1000 + i % 797) + ",\"MoveTime\":0." +
                std::to_string(i * 7919 % 100'000) + "}";
    text += RandomText(50'000) + "\r\n";
    const std::string whole = kHeader + TQuorinCipher::EncodeString("Zepdul", Deflate(text));
    // Cuts of 1 and 7 bytes give tiny, uneven pieces, 4096 a buffer-sized piece, 200,000 about
    // half the text, and the full size one piece. Every cut must give the same bytes.
    for (const std::size_t cut :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{200'000}, text.size()}) {
        std::string file;
        // The sink appends each output chunk in order. Tag, format number and key match kHeader
        // and the default key, so the result can equal whole.
        PackedStreamWriter packer([&](std::string_view bytes) { file += bytes; }, "Tarvik", 1, "Zepdul");
        for (std::size_t from = 0; from < text.size(); from += cut)
            packer.Write(std::string_view(text).substr(from, cut));
        // Finish ends the zlib stream; only after it does file hold a complete stream.
        packer.Finish();
        EXPECT_EQ(file.size(), whole.size()) << cut;
        EXPECT_TRUE(file == whole) << cut;
    }
}

TEST_F(PackedFileTest, ArabicTextTravelsInCodePage1256)
{
    const std::string text = "{\"name\":\"جهاز الدوام\"}";
    WritePackedText(file().string(), text);
    PackedContents contents;
    // A format number of 0 accepts any format above 0. Data holds the stored text before it is
    // turned back into UTF-8.
    ASSERT_EQ(ReadPackedFile(file().string(), "Tarvik", 0, contents), "");
    // The stored text is in the single-byte Arabic code page, one byte a letter, not UTF-8.
    EXPECT_EQ(contents.Data, "{\"name\":\"\xCC\xE5\xC7\xD2\x20\xC7\xE1\xCF\xE6\xC7\xE3\"}\r\n");
    std::string back;
    EXPECT_TRUE(ReadPackedText(file().string(), back));
    EXPECT_EQ(back, text + "\r\n");
}

TEST_F(PackedFileTest, TextTheCodePageCannotHoldTravelsAsUtf8)
{
    test::ScopedEnv western("TARVIK_CODEPAGE", std::string("1252"));
    const std::string text = "{\"name\":\"جهاز\",\"note\":\"café\"}";
    WritePackedText(file().string(), text);
    PackedContents contents;
    ASSERT_EQ(ReadPackedFile(file().string(), "Tarvik", 0, contents), "");
    // Code page 1252 cannot hold the Arabic, so the whole text is stored as UTF-8 behind three
    // leading bytes, and reading returns it unchanged.
    EXPECT_EQ(contents.Data, "\xEF\xBB\xBF" + text + "\r\n");
    std::string back;
    EXPECT_TRUE(ReadPackedText(file().string(), back));
    EXPECT_EQ(back, text + "\r\n");
}

TEST_F(PackedFileTest, ListsKeepTheirLinesTagAndFormatNumber)
{
    // Writes three lines, one of them empty, under tag Other and format number 7.
    WritePackedList({"first", "", "ثالث"}, file("other.dat").string(), "Other", 7);
    std::vector<std::string> lines{"old"};
    int32_t number = 0;
    // A minimum of 6 accepts format 7 and reports it. With a minimum of 7, the file is refused
    // because its format must be above the minimum, and the lines are cleared.
    EXPECT_TRUE(ReadPackedList(lines, file("other.dat").string(), "Other", number, 6));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "ثالث"}));
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(ReadPackedList(lines, file("other.dat").string(), "Other", number, 7));
    EXPECT_TRUE(lines.empty());

    // Every line break of a text becomes CR LF, the last line's included.
    WritePackedText(file().string(), "a\nb\rc\r\nd");
    std::string text;
    EXPECT_TRUE(ReadPackedText(file().string(), text));
    EXPECT_EQ(text, "a\r\nb\r\nc\r\nd\r\n");
}

TEST_F(PackedFileTest, TheKeyIsASetting)
{
    // PackKey is the key WritePackedText and ReadPackedText use, so a file reads back only under
    // the key it was written with.
    PackKey = "Another";
    WritePackedText(file().string(), "{}");
    std::string text;
    EXPECT_TRUE(ReadPackedText(file().string(), text));
    PackKey = kDefaultPackKey;
    // Under the default key the read fails, and text keeps what the earlier read gave it.
    EXPECT_FALSE(ReadPackedText(file().string(), text));
    EXPECT_EQ(text, "{}\r\n");
}

TEST_F(PackedFileTest, FilesThatAreNotOursAreRefusedWithoutAllocatingPastTheirSize)
{
    // A valid file of the empty device list; payload is everything after its 26-byte header.
    const std::string good = BuildPackedFile("{\"last_update\":\"\",\"devices\":[]}\r\n", "Tarvik", 1, "Zepdul");
    const std::string payload = good.substr(26);
    // Builds a header with a chosen tag, stated tag length and format number, followed by the good
    // payload. The tag goes in as two bytes a character with a zero second byte, and the numbers
    // in the machine's byte order.
    const auto withHeader = [&](std::string tag, int32_t tagLength, int32_t number) {
        std::string bytes{"H\0C\0"
                          "7\0",
                          6};
        bytes.append(reinterpret_cast<const char*>(&tagLength), 4);
        for (char c : tag)
            bytes.append({c, '\0'});
        bytes.append(reinterpret_cast<const char*>(&number), 4);
        return bytes + payload;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case spoils the file in one way. The stated lengths 0x7FFFFFFF and -1 check that a
    // length from the file is never trusted to size an allocation.
    std::vector<Case> cases = {
        {"an empty file", ""},
        {"a wrong magic", "h" + good.substr(1)},
        {"magic in ASCII", "HC7" + good.substr(6)},
        {"a tag in another case", withHeader("tarvik", 6, 1)},
        {"another application's tag", withHeader("Zarvik", 6, 1)},
        {"a longer tag", withHeader("TarvikX", 7, 1)},
        {"format number 0", withHeader("Tarvik", 6, 0)},
        {"a negative format number", withHeader("Tarvik", 6, -3)},
        {"a tag longer than the file", withHeader("Tarvik", 0x7FFFFFFF, 1)},
        {"a negative tag length", withHeader("Tarvik", -1, 1)},
        {"no payload", good.substr(0, 26)},
        {"a payload that is not zlib", good.substr(0, 26) + "not a zlib stream at all"},
        {"a payload under another key", good.substr(0, 26) + TQuorinCipher::EncodeString("Other", Deflate("{}"))},
        {"bytes after the stream", good + "x"},
        {"a plain zlib stream", good.substr(0, 26) + Deflate("{}\r\n")},
    };
    // Every prefix of the good file, from 1 byte up to one byte short, must be refused as well.
    for (std::size_t size = 1; size < good.size(); ++size)
        cases.push_back({"a file cut short", good.substr(0, size)});

    for (const Case& c : cases) {
        const std::string path = file().string();
        test::WriteFile(path, c.bytes);
        std::string text = "unchanged";
        std::vector<std::string> lines{"old"};
        int32_t number = 42;
        gLargestAllocation = 0;
        // The watch covers only the two reads.
        gWatchAllocations = true;
        const bool readText = ReadPackedText(path, text);
        // Tag Tarvik and minimum 0 match the good file, so only the damage can cause a refusal.
        const bool readList = ReadPackedList(lines, path, "Tarvik", number, 0);
        gWatchAllocations = false;
        EXPECT_FALSE(readText) << c.what << " (" << c.bytes.size() << " bytes)";
        EXPECT_FALSE(readList) << c.what << " (" << c.bytes.size() << " bytes)";
        // A refused read leaves text and number as they were, but empties the list.
        EXPECT_EQ(text, "unchanged") << c.what;
        EXPECT_TRUE(lines.empty()) << c.what;
        EXPECT_EQ(number, 42) << c.what;
        // Small texts (the reason, the path, on Windows also as wide text) aside, nothing larger than
        // the file itself.
        EXPECT_LE(gLargestAllocation.load(), std::max<std::size_t>(c.bytes.size(), 512)) << c.what;
    }
    std::string text;
    // A missing path and a folder both come back as false rather than raising.
    EXPECT_FALSE(ReadPackedText(file("missing.dev").string(), text));
    fs::create_directory(file("folder.dev"));
    EXPECT_FALSE(ReadPackedText(file("folder.dev").string(), text));
}

TEST_F(PackedFileTest, AReasonNamesWhatIsWrong)
{
    const std::string good = BuildPackedFile("{}\r\n", "Tarvik", 1, "Zepdul");
    PackedContents contents;
    // ParsePackedFile returns an empty reason on success and otherwise a sentence naming what is
    // wrong. The 100 is the most bytes the payload may inflate to.
    EXPECT_EQ(ParsePackedFile(good, "Tarvik", 1, "Zepdul", 100, contents), "the format number 1 is not above 1");
    EXPECT_EQ(ParsePackedFile(good, "Other", 0, "Zepdul", 100, contents), "the tag is \"Tarvik\", not \"Other\"");
    // 27 bytes keep the header and a single payload byte, so the zlib stream ends early.
    EXPECT_EQ(ParsePackedFile(good.substr(0, 27), "Tarvik", 0, "Zepdul", 100, contents),
              "the payload ends before its zlib stream does");
    // Any tag, when none is asked for.
    EXPECT_EQ(ParsePackedFile(good, std::nullopt, 0, "Zepdul", 100, contents), "");
    EXPECT_EQ(contents.Tag, "Tarvik");
    EXPECT_EQ(contents.FormatNumber, 1);
    // PayloadBytes counts the bytes that follow the header.
    EXPECT_EQ(contents.PayloadBytes, good.size() - 26);
    EXPECT_EQ(contents.Data, "{}\r\n");
}

TEST_F(PackedFileTest, APayloadThatGrowsPastTheBoundIsRefused)
{
    // 100,000 identical bytes deflate to under 1000, so only the bound, not the file size, can
    // stop them.
    const std::string data(100'000, 'x');
    const std::string bytes = BuildPackedFile(data, "Tarvik", 1, "Zepdul");
    ASSERT_LT(bytes.size(), 1000u);
    PackedContents contents;
    // One byte below the real size is refused and leaves Data empty; the exact size is accepted,
    // so the bound is inclusive.
    EXPECT_EQ(ParsePackedFile(bytes, "Tarvik", 0, "Zepdul", 99'999, contents),
              "the payload decompresses to more than 99999 bytes");
    EXPECT_TRUE(contents.Data.empty());
    EXPECT_EQ(ParsePackedFile(bytes, "Tarvik", 0, "Zepdul", 100'000, contents), "");
    EXPECT_EQ(contents.Data, data);
}

TEST_F(PackedFileTest, AFailedWriteKeepsTheOldFileAndRaises)
{
    WritePackedText(file().string(), "{\"old\":1}");
    const std::string old = test::ReadFile(file());
    // Incompressible text, far past what the child may write.
    const std::string text = RandomText(200'000);
    // In a child process with files capped at 4096 bytes, 200,000 random letters cannot compress
    // under the cap. The write must raise with the file's path and a non-empty reason: exit 0
    // means that happened, 2 means a wrong error, and 1 means no error.
    const auto writeTooMuch = [&] {
        test::LimitFileSize(4096);
        try {
            WritePackedText(file().string(), text);
        } catch (const sys::ESystemError& error) {
            std::exit(error.Path() == file().string() && !error.Reason().empty() ? 0 : 2);
        }
        std::exit(1);
    };
    EXPECT_EXIT(writeTooMuch(), testing::ExitedWithCode(0), "");
    // The parent still finds the old bytes and only one file in the folder, so nothing of the
    // failed write remains.
    EXPECT_EQ(test::ReadFile(file()), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A folder that does not exist: the error names the file and the reason.
    const std::string missing = (dir.path() / "no" / "Devices.dev").string();
    try {
        WritePackedText(missing, "{}");
        FAIL() << "no error";
    } catch (const sys::ESystemError& error) {
        // The message joins the quoted path and the system's reason for the failure.
        EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + missing + "\". No such file or directory");
    }
}

// A rename that may not survive a power cut is no write: the caller must not go on as if it were.
TEST_F(PackedFileTest, AFolderThatCannotBeFlushedFailsTheWrite)
{
    try {
        // Built inside the try, so it is destroyed as the exception leaves the block, before the
        // catch runs.
        const test::FolderFlushFailure failure(EIO);
        WritePackedText(file().string(), "{\"new\":1}");
        ADD_FAILURE() << "no error";
    } catch (const sys::ESystemError& error) {
        EXPECT_EQ(error.Path(), file().string());
        // The reason names the flush step and then gives the system's text for EIO.
        EXPECT_EQ(error.Reason(), std::string("Its folder could not be flushed to disk: ") + std::strerror(EIO));
    }
    // What was renamed stays whole, and nothing else is left in the folder.
    std::string text;
    EXPECT_TRUE(ReadPackedText(file().string(), text));
    EXPECT_EQ(text, "{\"new\":1}\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(PackedFileTest, AWriteReplacesTheOldFileWhole)
{
    WritePackedText(file().string(), RandomText(10'000));
    // The file's rights are loosened here. The next write must still produce secret rights, so a
    // rewrite does not take on the old file's rights.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    WritePackedText(file().string(), "{}");
    std::string text;
    EXPECT_TRUE(ReadPackedText(file().string(), text));
    EXPECT_EQ(text, "{}\r\n");
    // sys::kSharedFile asks for the rights of a file that holds no secrets.
    WritePackedText(file("shared.edf").string(), "{}", sys::kSharedFile);
    EXPECT_TRUE(ReadPackedText(file("shared.edf").string(), text));
    EXPECT_EQ(test::RightsOf(file()), test::SecretRights());
    // On Windows a file that holds no secrets takes its folder's rights, as any file made there.
    test::WriteFile(file("plain"), "");
    // The expected rights are 0644 where Unix permissions apply, and otherwise those of the empty
    // file just made in the same folder.
    EXPECT_EQ(test::RightsOf(file("shared.edf")), test::kUnixPermissions ? "0644" : test::RightsOf(file("plain")));
}

} // namespace
} // namespace tarvik
