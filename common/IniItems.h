#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The line store behind TFastIniFile: the whole file as line records in file
// order, parsed lazily, with sections found through a 256-bucket hash and keys
// through a scan of their section or through per-section key indexes.
// Everything works on UTF-8 bytes; names are compared byte for byte (unsigned).

enum class IniLineKind : std::uint8_t {
    Key = 0,      // Text: the key name, Value: the value
    Text = 1,     // Text: the line without its leading blanks
    Unparsed = 2, // Text: the line as read; becomes Key or Text when needed
    Section = 3,  // Text: "[name]" as read or written
    Comment = 4,  // Text: the line as read
    Blank = 5,    // empty line
};

struct TIniItem {
    IniLineKind Kind = IniLineKind::Blank;
    std::uint32_t Hash = 0; // hash of the key name (Key lines only)
    std::string Text;
    std::string Value;
};

// Which names are the same: byte for byte, or with ASCII letters folded. The
// locale mode folds ASCII letters only too: in UTF-8 no per-byte upper-case
// mapping of the bytes above 0x7F would keep characters intact.
enum class IniCaseMode { Sensitive, Ascii, Locale };

// Key index of one section: line numbers of its key lines by the low 8 bits of
// their hash, in file order.
using TSectionKeyIndex = std::array<std::vector<int>, 256>;

struct TSectionItem {
    std::unique_ptr<TSectionKeyIndex> SectionKeyIndex;
    int Start = 0;    // first line after the header line
    std::string Name; // text between the brackets, not trimmed
};

// Line counters of the last load (kinds as classified when a line was added).
struct TStatistics {
    int Blank = 0;
    int Comment = 0;
    int KeyOrText = 0;
    int Section = 0;
};

// Removes bytes up to and including the space at both ends.
std::string_view TrimIniBytes(std::string_view text);

// Sections whose key-or-text lines average this many switch key indexes on.
inline constexpr int KeyIndexThreshold = 250;

class TIniItems {
public:
    explicit TIniItems(IniCaseMode mode = IniCaseMode::Locale);

    // Installs the name comparison and hash of a mode (rehashes what is stored).
    void SetCaseMode(IniCaseMode mode);
    IniCaseMode CaseMode() const { return mode_; }

    // Empties the store; KeyIndexMode is kept.
    void Clear();
    // Replaces the store by the lines of a text (a NUL byte ends it).
    void LoadFromText(std::string_view text);
    // Every line followed by CR LF; key lines as name=value.
    std::string SaveToText() const;

    int Count() const { return static_cast<int>(lines_.size()); }
    const TIniItem &Line(int index) const { return lines_.at(static_cast<std::size_t>(index)); }
    bool KeyIndexMode() const { return keyIndexMode_; }
    const TStatistics &Stats() const { return stats_; }

    std::uint32_t HashName(std::string_view name) const;
    bool SameName(std::string_view a, std::string_view b) const;

    // The section of that name (the one nearer the end of the file when the
    // header appears twice), appended when missing and create is set.
    TSectionItem *FindSection(std::string_view name, bool create);
    // Line of the key in a section, or -1 (blanks around ident are ignored, as
    // stored names have none). The linear scan finds the first of
    // duplicate keys, the index the last.
    int FindKeyLinear(TSectionItem *section, std::string_view ident);
    int FindKeyIndexed(TSectionItem *section, std::string_view ident);
    // Finds the key in the current lookup mode; -1 when the section or key is missing.
    int FindKey(std::string_view section, std::string_view ident);
    // Inserts an empty key line after the section's last key or text line and
    // returns its line number.
    int AddKey(TSectionItem *section, std::string_view ident);
    void SetValue(int line, std::string value);
    void DeleteLine(int line);
    // Removes a section, keeping comments that stand just above the next
    // header. Returns false when the section is missing.
    bool EraseSection(std::string_view name);

    // Names of the section's key lines in file order (duplicates included).
    std::vector<std::string> SectionKeyNames(TSectionItem *section);
    // Name of every section header in file order (parses every line).
    std::vector<std::string> SectionNames();

private:
    void appendLine(std::string text);
    void insertLine(int position, TIniItem item);
    void growIfFull();
    void parseLine(int index);
    // Walks the key lines of `section` in file order, parsing each line as it
    // is reached, until `visit(index, line)` answers true: that index, or -1
    // at the section's end.
    template <class Visit>
    int findSectionKey(TSectionItem *section, const Visit &visit);
    int sectionEnd(const TSectionItem *section) const;
    void registerSection(std::string name, int start);
    void rebuildSections();
    void dropKeyIndexes();
    void shiftStarts(int after, int delta);

    IniCaseMode mode_;
    const unsigned char *fold_ = nullptr; // null: case-sensitive
    bool keyIndexMode_ = false;
    std::vector<TIniItem> lines_;
    std::size_t capacity_ = 0;
    // Chains of the section hash; the newest item of a chain is at its back.
    std::array<std::vector<std::unique_ptr<TSectionItem>>, 256> sections_;
    TSectionItem *lastSection_ = nullptr;
    TStatistics stats_;
};
