/*
 * Keeps an INI file as a vector of line records in file order and parses key lines only when a
 * lookup reaches them. Section headers are registered in 256 hash chains whose items record the
 * line after each header; every insert or delete shifts those starts and drops the per-section key
 * indexes, because both hold line numbers. Lookups scan a section's lines until the next header,
 * or use a lazily built key index once a load finds sections averaging many lines. The case mode
 * sets one fold table that both the hash and the name comparison use.
 */
#include "common/IniItems.h"

#include <algorithm>
#include <cstring>

namespace {

// Upper-case table for ASCII letters only; bytes above 0x7F map to themselves, so UTF-8 sequences
// stay intact.
struct FoldTable {
    unsigned char bytes[256];
    FoldTable()
    {
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - ('a' - 'A') : i);
    }
};

const FoldTable &asciiFold()
{
    // Built once on first use and shared by every store that folds case.
    static const FoldTable table;
    return table;
}

bool isBlank(unsigned char c)
{
    // NUL is left out, but LoadFromText cuts the text at the first NUL, so stored lines never hold
    // one.
    return c >= 0x01 && c <= 0x20;
}


IniLineKind classify(const std::string &text)
{
    if (text.empty())
        return IniLineKind::Blank;
    if (text.front() == ';')
        return IniLineKind::Comment;
    // The size check keeps a lone "[" from counting as a header, since its first and last byte are
    // the same.
    if (text.front() == '[' && text.back() == ']' && text.size() >= 2)
        return IniLineKind::Section;
    return IniLineKind::Unparsed;
}

std::string sectionName(const std::string &header)
{
    // Only the brackets are stripped, so "[ a ]" gives the name " a ".
    return header.substr(1, header.size() - 2);
}

} // namespace

std::string_view TrimIniBytes(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Any byte up to 0x20 counts as blank here, control bytes and NUL included.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

TIniItems::TIniItems(IniCaseMode mode) : mode_(mode)
{
    fold_ = mode == IniCaseMode::Sensitive ? nullptr : asciiFold().bytes;
}

void TIniItems::SetCaseMode(IniCaseMode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    // Stored key hashes and section buckets both depend on the fold table, so both are recomputed.
    // Unparsed lines get their hash when they are parsed.
    fold_ = mode == IniCaseMode::Sensitive ? nullptr : asciiFold().bytes;
    for (TIniItem &line : lines_)
        if (line.Kind == IniLineKind::Key)
            line.Hash = HashName(line.Text);
    rebuildSections();
}

std::uint32_t TIniItems::HashName(std::string_view name) const
{
    std::uint32_t h = 0;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Rotate left by 2, then XOR the folded byte. For "ab" in a folding mode: 0x41, then 0x104
        // ^ 0x42 = 0x146, so the section bucket is 0x46.
        h = ((h << 2) | (h >> 30)) ^ (fold_ ? fold_[c] : c);
    }
    return h;
}

bool TIniItems::SameName(std::string_view a, std::string_view b) const
{
    if (!fold_)
        return a == b;
    // With folding on, two empty names never compare equal.
    if (a.empty() || a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_[static_cast<unsigned char>(a[i])] != fold_[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

void TIniItems::Clear()
{
    // Assigning a fresh vector releases the storage, which clear() would keep.
    lines_ = {};
    capacity_ = 0;
    for (auto &chain : sections_)
        chain.clear();
    lastSection_ = nullptr;
    stats_ = {};
}

void TIniItems::LoadFromText(std::string_view text)
{
    Clear();
    // One line per 16 bytes is the first guess; for example, a 1600-byte text reserves 100 lines.
    capacity_ = text.size() / 16;
    lines_.reserve(capacity_);
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        // CR, LF and CR LF each end one line. A final line break adds no empty line after it.
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        appendLine(std::string(text.substr(pos, end - pos)));
        pos = end;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    lines_.shrink_to_fit();
    capacity_ = lines_.size();
    // Keys placed before the first header count too. Three sections with 800 other lines give 800
    // / 3 = 266, so indexes are switched on. Nothing here switches them off again.
    if (stats_.Section > 0 && stats_.KeyOrText / stats_.Section >= KeyIndexThreshold)
        keyIndexMode_ = true;
}

std::string TIniItems::SaveToText() const
{
    std::size_t size = 0;
    for (const TIniItem &line : lines_)
        size += line.Text.size() + line.Value.size() + 3;
    std::string text;
    text.reserve(size);
    for (const TIniItem &line : lines_) {
        text += line.Text;
        // Key lines are rebuilt from the trimmed name and value, so the spacing around "=" is not
        // kept. Every other kind is written back as read.
        if (line.Kind == IniLineKind::Key) {
            text += '=';
            text += line.Value;
        }
        text += "\r\n";
    }
    return text;
}

void TIniItems::growIfFull()
{
    if (lines_.size() < capacity_)
        return;
    // Grows in steps: 100 becomes 228, 300 becomes 812 and 2000 becomes 2500.
    if (capacity_ > 1024)
        capacity_ += capacity_ / 4;
    else if (capacity_ > 256)
        capacity_ += 512;
    else
        capacity_ += 128;
    lines_.reserve(capacity_);
}

void TIniItems::appendLine(std::string text)
{
    growIfFull();
    TIniItem item;
    item.Kind = classify(text);
    item.Text = std::move(text);
    switch (item.Kind) {
    case IniLineKind::Blank: ++stats_.Blank; break;
    case IniLineKind::Comment: ++stats_.Comment; break;
    case IniLineKind::Section: ++stats_.Section; break;
    default: ++stats_.KeyOrText; break;
    }
    const bool header = item.Kind == IniLineKind::Section;
    lines_.push_back(std::move(item));
    // The start is Count() after the push, the index just past the header.
    if (header)
        registerSection(sectionName(lines_.back().Text), Count());
}

void TIniItems::insertLine(int position, TIniItem item)
{
    growIfFull();
    lines_.insert(lines_.begin() + position, std::move(item));
    // Line numbers after the insertion point move by one, so any cached key index would point at
    // the wrong lines.
    dropKeyIndexes();
    // Only starts greater than the position move. The section whose start equals the position
    // keeps it, because its header lies above.
    shiftStarts(position, 1);
}

void TIniItems::registerSection(std::string name, int start)
{
    auto item = std::make_unique<TSectionItem>();
    item->Start = start;
    item->Name = std::move(name);
    // Pushed to the back of its chain, so for a repeated header the later one in the file is the
    // newer item.
    sections_[HashName(item->Name) & 0xFF].push_back(std::move(item));
}

void TIniItems::rebuildSections()
{
    for (auto &chain : sections_)
        chain.clear();
    lastSection_ = nullptr;
    // Headers are only ever appended, so file order is also the order in
    // which the items were registered.
    for (int i = 0; i < Count(); ++i)
        if (lines_[static_cast<std::size_t>(i)].Kind == IniLineKind::Section)
            registerSection(sectionName(lines_[static_cast<std::size_t>(i)].Text), i + 1);
}

void TIniItems::dropKeyIndexes()
{
    for (auto &chain : sections_)
        for (auto &item : chain)
            item->SectionKeyIndex.reset();
}

void TIniItems::shiftStarts(int after, int delta)
{
    for (auto &chain : sections_)
        for (auto &item : chain)
            if (item->Start > after)
                item->Start += delta;
}

void TIniItems::parseLine(int index)
{
    TIniItem &line = lines_[static_cast<std::size_t>(index)];
    if (line.Kind != IniLineKind::Unparsed)
        return;
    const std::string_view text = line.Text;
    // The first "=" splits the line: "a = b=c" gives the name "a" and the value "b=c".
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        std::size_t begin = 0;
        while (begin < text.size() && isBlank(static_cast<unsigned char>(text[begin])))
            ++begin;
        line.Text.erase(0, begin);
        line.Kind = IniLineKind::Text;
        return;
    }
    std::string value(TrimIniBytes(text.substr(eq + 1)));
    std::string name(TrimIniBytes(text.substr(0, eq)));
    line.Kind = IniLineKind::Key;
    line.Hash = HashName(name);
    line.Text = std::move(name);
    line.Value = std::move(value);
}

int TIniItems::sectionEnd(const TSectionItem *section) const
{
    int i = section->Start;
    while (i < Count() && lines_[static_cast<std::size_t>(i)].Kind != IniLineKind::Section)
        ++i;
    return i;
}

TSectionItem *TIniItems::FindSection(std::string_view name, bool create)
{
    // The cache of the last section found avoids hashing for repeated lookups in the same section.
    if (!name.empty() && lastSection_ && SameName(lastSection_->Name, name))
        return lastSection_;
    TSectionItem *found = nullptr;
    const auto &chain = sections_[HashName(name) & 0xFF];
    // Chains are searched from the back so that the later of two equal headers wins.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (SameName((*it)->Name, name)) {
            found = it->get();
            break;
        }
    if (!found && create) {
        // A blank line separates the new header from the content above it, unless the file ends
        // blank already.
        if (Count() > 0 && lines_.back().Kind != IniLineKind::Blank)
            appendLine(std::string());
        std::string header;
        header.reserve(name.size() + 2);
        header += '[';
        header += name;
        header += ']';
        appendLine(std::move(header));
        // The new header was just pushed to the back of this chain by appendLine.
        found = sections_[HashName(name) & 0xFF].back().get();
    }
    if (found)
        lastSection_ = found;
    return found;
}

template <class Visit>
int TIniItems::findSectionKey(TSectionItem *section, const Visit &visit)
{
    for (int i = section->Start; i < Count(); ++i) {
        const TIniItem &line = lines_[static_cast<std::size_t>(i)];
        // line refers to the same record, so it shows the kind parseLine gives it.
        if (line.Kind == IniLineKind::Unparsed)
            parseLine(i);
        if (line.Kind == IniLineKind::Section)
            break;
        if (line.Kind == IniLineKind::Key && visit(i, line))
            return i;
    }
    return -1;
}

int TIniItems::FindKeyLinear(TSectionItem *section, std::string_view ident)
{
    // Stored names never have blanks at their ends (AddKey trims them too).
    ident = TrimIniBytes(ident);
    const std::uint32_t hash = HashName(ident);
    return findSectionKey(section,
                          [&](int, const TIniItem &line) { return line.Hash == hash && SameName(line.Text, ident); });
}

int TIniItems::FindKeyIndexed(TSectionItem *section, std::string_view ident)
{
    ident = TrimIniBytes(ident);
    // Built on the first lookup in the section and kept until a line is inserted or deleted.
    if (!section->SectionKeyIndex) {
        auto index = std::make_unique<TSectionKeyIndex>();
        findSectionKey(section, [&](int i, const TIniItem &line) {
            (*index)[line.Hash & 0xFF].push_back(i);
            return false;
        });
        section->SectionKeyIndex = std::move(index);
    }
    const auto &bucket = (*section->SectionKeyIndex)[HashName(ident) & 0xFF];
    // Searching the bucket from the back returns the last of duplicate keys. Buckets hold only the
    // low 8 bits of the hash, so the full name is still compared.
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
        if (SameName(lines_[static_cast<std::size_t>(*it)].Text, ident))
            return *it;
    return -1;
}

int TIniItems::FindKey(std::string_view section, std::string_view ident)
{
    TSectionItem *item = FindSection(section, false);
    if (!item)
        return -1;
    return keyIndexMode_ ? FindKeyIndexed(item, ident) : FindKeyLinear(item, ident);
}

int TIniItems::AddKey(TSectionItem *section, std::string_view ident)
{
    int position = section->Start;
    const int end = sectionEnd(section);
    for (int i = section->Start; i < end; ++i) {
        parseLine(i);
        const IniLineKind kind = lines_[static_cast<std::size_t>(i)].Kind;
        // The key goes after the last key or text line, so blanks and comments that end the
        // section stay below it. In "[s]", "a=1", "", ";c", the new key lands right after "a=1".
        if (kind == IniLineKind::Key || kind == IniLineKind::Text)
            position = i + 1;
    }
    TIniItem item;
    item.Kind = IniLineKind::Key;
    item.Text = std::string(TrimIniBytes(ident));
    item.Hash = HashName(item.Text);
    // The new line has an empty value; SetValue fills it in.
    insertLine(position, std::move(item));
    return position;
}

void TIniItems::SetValue(int line, std::string value)
{
    lines_.at(static_cast<std::size_t>(line)).Value = std::move(value);
}

void TIniItems::DeleteLine(int line)
{
    lines_.erase(lines_.begin() + line);
    dropKeyIndexes();
    shiftStarts(line, -1);
}

bool TIniItems::EraseSection(std::string_view name)
{
    TSectionItem *section = FindSection(name, false);
    if (!section)
        return false;
    const int header = section->Start - 1;
    int last = header;
    int n = 0;
    for (int i = section->Start; i < Count(); ++i) {
        const IniLineKind kind = lines_[static_cast<std::size_t>(i)].Kind;
        if (kind == IniLineKind::Section)
            break;
        if (kind == IniLineKind::Comment) {
            // A comment sets the counter to -1, so a comment directly above the next header is not
            // removed. "[a]", "k=1", "", ";note", "[b]" removes the header, the key and the blank
            // line and keeps ";note".
            n = -1;
        } else if (kind == IniLineKind::Blank) {
            if (++n > 0)
                last = i;
        } else {
            last = i;
            n = 0;
        }
    }
    const int removed = last - header + 1;
    lines_.erase(lines_.begin() + header, lines_.begin() + last + 1);

    const std::string erasedName = section->Name;
    auto &chain = sections_[HashName(erasedName) & 0xFF];
    chain.erase(std::find_if(chain.begin(), chain.end(),
                             [section](const auto &item) { return item.get() == section; }));
    // The name is also compared because the cache could hold another item with the same name.
    if (lastSection_ && (lastSection_ == section || SameName(lastSection_->Name, erasedName)))
        lastSection_ = nullptr;
    dropKeyIndexes();
    // Starts beyond the old header move up by the number of lines removed.
    shiftStarts(header, -removed);
    return true;
}

std::vector<std::string> TIniItems::SectionKeyNames(TSectionItem *section)
{
    std::vector<std::string> names;
    findSectionKey(section, [&](int, const TIniItem &line) {
        names.push_back(line.Text);
        return false;
    });
    return names;
}

std::vector<std::string> TIniItems::SectionNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < Count(); ++i) {
        // Parsing does not change which lines are headers, but it turns every unparsed line into a
        // key or text line on the way.
        parseLine(i);
        const TIniItem &line = lines_[static_cast<std::size_t>(i)];
        if (line.Kind == IniLineKind::Section)
            names.push_back(sectionName(line.Text));
    }
    return names;
}
