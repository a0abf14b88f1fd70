// The project's version, stamped into every program that links this object (see
// tarvik_stamp_version in CMakeLists.txt) and read back from the file by FileVersionText.
// A section of its own lets the reader find it without mistaking other data for it; the section
// is loaded with the program, so stripping the file keeps it.
[[gnu::used, gnu::retain, gnu::section("tarvik_version")]] extern const char kTarvikVersionStamp[] =
    TARVIK_VERSION_TEXT;
