/*
 * Implements the tarvik-pack command: CLI11 parses the arguments into one shared Options value,
 * the global PackKey is set, and control passes to exactly one of four subcommand routines. Unpack
 * and Info read a packed file through ReadPackedFile, Pack packs every byte of the input stream
 * through WritePackedText, and Csv turns operation files into CSV rows. Each routine writes any
 * failure as one "tarvik-pack:" line on err and returns 1, leaving 2 for argument errors.
 */
#include "PackTool.h"

#include <CLI/CLI.hpp>
#include <climits>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "env/CodePage.h"
#include "env/IniFile.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "env/TextLines.h"
#include "history/OperationRecords.h"
#include "history/RecordsCsv.h"
#include "sys/DurableFile.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {
namespace {

// Names only the encodings that carry a byte-order mark. For CodePage it returns null, and Info
// prints "code page " with the active code page instead.
const char* EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return "UTF-8 with a byte-order mark";
    case TextEncoding::Utf16LE:
        return "UTF-16LE with a byte-order mark";
    case TextEncoding::Utf16BE:
        return "UTF-16BE with a byte-order mark";
    case TextEncoding::CodePage:
        break;
    }
    return nullptr;
}

// The key the system itself uses: the settings file's "PackKey", looked up without making the
// program folder.
std::string SystemPackKey()
{
    const IniDocument settings = ReadIniFile(sys::Utf8(InProgramFolder({kSettingsFileName})));
    return IniString(settings.Value(kSettingsSection, kKeyPackKey), kDefaultPackKey);
}

// One value serves every subcommand. Csv uses only files, Unpack alone uses output, and the others
// use file.
struct Options {
    std::optional<std::string> key;
    std::string file;
    std::vector<std::string> files;
    std::string output;
};

int Unpack(const Options& options, std::ostream& out, std::ostream& err)
{
    PackedContents contents;
    if (const std::string reason = ReadPackedFile(options.file, kPackedTag, 0, contents); !reason.empty()) {
        err << "tarvik-pack: " << options.file << ": " << reason << "\n";
        return 1;
    }
    // The text is written out below, either to output or to standard output, so contents is moved
    // rather than copied.
    const std::string text = UnpackText(std::move(contents));
    // An empty output means -o was not given, and the text goes to standard output.
    if (options.output.empty()) {
        out << text << std::flush;
        return 0;
    }
    try {
        sys::WriteDurably(options.output, text, sys::kSharedFile);
    } catch (const sys::ESystemError& error) {
        err << "tarvik-pack: " << options.output << ": cannot be written: " << error.Reason() << "\n";
        return 1;
    }
    return 0;
}

int Pack(const Options& options, std::istream& in, std::ostream& err)
{
    // Reads the stream to its end as raw bytes. main makes standard input binary so the bytes
    // arrive unchanged.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        WritePackedText(options.file, text);
    } catch (const sys::ESystemError& error) {
        // The path comes from the error because the failure can name a file other than
        // options.file.
        err << "tarvik-pack: " << error.Path() << ": " << error.Reason() << "\n";
        return 1;
    }
    return 0;
}

int Info(const Options& options, std::ostream& out, std::ostream& err)
{
    PackedContents contents;
    // Passes no tag and INT32_MIN where Unpack passes kPackedTag and 0.
    if (const std::string reason = ReadPackedFile(options.file, std::nullopt, INT32_MIN, contents); !reason.empty()) {
        err << "tarvik-pack: " << options.file << ": " << reason << "\n";
        return 1;
    }
    const TextEncoding encoding = DetectEncoding(contents.Data);
    const char* encodingName = EncodingName(encoding);
    out << "tag: " << contents.Tag << "\n"
        << "format number: " << contents.FormatNumber << "\n"
        << "payload: " << contents.PayloadBytes << " bytes\n"
        << "text: " << contents.Data.size() << " bytes, "
        << (encodingName ? encodingName : "code page " + ActiveCodePage()) << "\n"
        << "lines: " << SplitLines(DecodeText(contents.Data)).size() << "\n";
    return 0;
}

// The records of every file, in the order given, under one header row. A file that cannot be read
// is named on standard error and the others still go out; the exit code is then 1.
int Csv(const Options& options, std::ostream& out, std::ostream& err)
{
    TRecordsCsv csv(out);
    int code = 0;
    for (const std::string& file : options.files) {
        TOperationRecords records;
        if (const std::string reason = ReadOperationRecords(file, records); !reason.empty()) {
            err << "tarvik-pack: " << file << ": " << reason << "\n";
            code = 1;
            continue;
        }
        for (const TEnrollMovement& move : records.Moves)
            csv.Add(records, move);
    }
    out << std::flush;
    return code;
}

} // namespace

int RunPackTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    CLI::App app{"Reads and writes Tarvik's packed data files (operation files *.edf and Devices.dev).\n"
                 "The text is UTF-8; the file's code page is $TARVIK_CODEPAGE (1256 unless set).",
                 "tarvik-pack"};
    // Exactly one subcommand must be given. This is why the final return can assume info when none
    // of the other three parsed.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("tarvik-pack ") + TARVIK_VERSION_TEXT);
    Options options;
    std::string key;
    app.add_option("--key", key,
                   "cipher key; by default the \"PackKey\" of the settings file in the program folder, "
                   "else \"Zepdul\"");

    CLI::App* unpack = app.add_subcommand("unpack", "writes the text of a packed file");
    unpack->add_option("FILE", options.file, "packed file")->required();
    unpack->add_option("-o,--output", options.output, "file to write the text to (default: standard output)");
    CLI::App* pack = app.add_subcommand("pack", "packs the text read from standard input into FILE");
    pack->add_option("FILE", options.file, "packed file to write (replaced whole)")->required();
    CLI::App* info = app.add_subcommand("info", "describes a packed file: tag, format number, sizes, encoding");
    info->add_option("FILE", options.file, "packed file")->required();
    CLI::App* csv = app.add_subcommand(
        "csv", "writes the records of operation files as CSV (UTF-8 with a byte-order mark, a header row)");
    csv->add_option("FILE", options.files, "operation files (*.edf)")->required();

    // CLI11's vector overload of parse expects the arguments in reverse order and consumes them
    // from the back.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // app.exit prints help or version to out and returns 0 for them. For a real parse error it
        // prints to err and returns nonzero, which is mapped to 2. So "--help" gives 0, while an
        // unknown option gives 2.
        const int code = app.exit(error, out, err);
        return code == 0 ? 0 : 2;
    }
    // count tests whether --key was present, so an explicit empty key still overrides the
    // settings. The key is assigned after parsing and before any file is read or written.
    PackKey = app.count("--key") ? key : SystemPackKey();
    if (unpack->parsed())
        return Unpack(options, out, err);
    if (pack->parsed())
        return Pack(options, in, err);
    if (csv->parsed())
        return Csv(options, out, err);
    return Info(options, out, err);
}

} // namespace tarvik
