/*
 * Implements the INI store over TIniItems. The file is read on first access and turned into UTF-8
 * bytes, and every lookup and edit works on those bytes, with Qt strings converted only at the
 * boundary. Each change sets modified_, which SaveIfModified clears after an atomic rewrite; the
 * destructor calls it and swallows its errors. The case mode and the comment and quote switches
 * decide how keys are matched and how values are read and written. TIniFile uses the same engine
 * but saves after every write, erase or delete and keeps values verbatim.
 */
#include "common/FastIniFile.h"

#include "common/NumberText.h"
#include "platform/Error.h"
#include "platform/SaveFile.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// Longest inline comment kept behind a rewritten value, in characters.
constexpr std::size_t MaxCommentLength = 255;

std::string bytesOf(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QString textOf(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}


// Index of the first ";" outside double quotes (single quotes do not protect).
std::size_t commentStart(std::string_view value)
{
    // A double quote toggles the state, so in the value "x;y" ;c the ';' at index 2 is quoted and
    // the result is 6.
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '"')
            quoted = !quoted;
        else if (value[i] == ';' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// Up to max UTF-8 characters from the start of text.
std::string_view leadingCharacters(std::string_view text, std::size_t max)
{
    // Each step passes one lead byte and then any continuation bytes (10xxxxxx), so no character
    // is cut; with max 2 on "aé" (3 bytes) pos ends at 3.
    std::size_t pos = 0;
    for (std::size_t count = 0; pos < text.size() && count < max; ++count) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return text.substr(0, pos);
}

void refuseLineBreaks(const QString &text)
{
    for (QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            throw QxError(QStringLiteral("设置项不能包含换行符或空字符: ") + text.left(40));
}

// The file's bytes as UTF-8: text after a NUL is dropped, a BOM skipped, and
// bytes that are not UTF-8 are read as GB18030.
std::string fileText(QByteArray bytes)
{
    // The cut at the first NUL comes before the BOM and UTF-8 checks, so nothing after a NUL
    // affects which decoding is chosen.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The choice is made for the whole file: one invalid byte sends every line through DecodeText.
    if (!bytes.isValidUtf8())
        bytes = DecodeText(bytes).toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

TFastIniFile::TFastIniFile(const QString &fileName) : fileName_(fileName)
{
    // Locale-aware matching is the default, and the setter passes the mode to items_ before
    // anything is loaded.
    SetLocaleCase(true);
}

TFastIniFile::~TFastIniFile()
{
    try {
        // The qualified calls run this class's versions.
        TFastIniFile::SaveIfModified();
    } catch (...) {
        // A destructor must not throw; callers that care call UpdateFile.
    }
    TFastIniFile::Clear();
}

void TFastIniFile::ensureLoaded()
{
    if (!loaded_)
        Load();
}

void TFastIniFile::applyCaseMode()
{
    // Case sensitivity wins over locale case: sensitive, else locale folding, else ASCII folding.
    items_.SetCaseMode(caseSensitive_ ? IniCaseMode::Sensitive
                       : localeCase_  ? IniCaseMode::Locale
                                      : IniCaseMode::Ascii);
}

void TFastIniFile::SetLocaleCase(bool value)
{
    localeCase_ = value;
    applyCaseMode();
}

void TFastIniFile::SetCaseSensitive(bool value)
{
    caseSensitive_ = value;
    applyCaseMode();
}

void TFastIniFile::Load()
{
    if (!fileName_.isEmpty() && QFileInfo::exists(fileName_)) {
        QFile file(fileName_);
        if (!file.open(QIODevice::ReadOnly))
            throw QxError(QStringLiteral("文件读取失败!\r\n") + fileName_);
        const QByteArray bytes = file.readAll();
        // A read error after a successful open also raises, so a partial read is never parsed as
        // the whole file.
        if (file.error() != QFileDevice::NoError)
            throw QxError(QStringLiteral("文件读取失败!\r\n") + fileName_);
        items_.LoadFromText(fileText(bytes));
    } else {
        // A missing file or an empty name is not an error: the store starts empty. Clear resets
        // loaded_, which is why loaded_ is set only after this branch.
        TFastIniFile::Clear();
    }
    loaded_ = true;
}

void TFastIniFile::Clear()
{
    items_.Clear();
    loaded_ = false;
    modified_ = false;
}

void TFastIniFile::SaveIfModified()
{
    if (!modified_)
        return;
    // modified_ is cleared only after the write succeeds, so a failed save raises and the changes
    // stay pending for the next try.
    const std::string text = items_.SaveToText();
    WriteFileAtomically(fileName_, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    modified_ = false;
}

void TFastIniFile::UpdateFile()
{
    SaveIfModified();
}

QString TFastIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue)
{
    ensureLoaded();
    const int line = items_.FindKey(bytesOf(section), bytesOf(ident));
    if (line < 0)
        return defaultValue;
    std::string_view value = items_.Line(line).Value;
    // The part before the comment is trimmed with TrimIniBytes; a ';' inside double quotes does
    // not start a comment.
    if (stripComments_) {
        const std::size_t semicolon = commentStart(value);
        if (semicolon != std::string_view::npos)
            value = TrimIniBytes(value.substr(0, semicolon));
    }
    // Quotes are dropped only when the value has at least two bytes and its first and last bytes
    // are the same quote character, so "a' stays as it is and "" reads as empty.
    if (stripQuotes_ && value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return textOf(value);
}

void TFastIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // Every check runs before loading or any change, so a refused write leaves the store
    // untouched.
    refuseLineBreaks(section);
    refuseLineBreaks(ident);
    refuseLineBreaks(value);
    ensureLoaded();
    if (ident.isEmpty()) {
        if (!value.isEmpty())
            return;
        if (section.isEmpty())
            SaveIfModified();
        else
            EraseSection(section);
        return;
    }
    const std::string identBytes = bytesOf(ident);
    TSectionItem *item = items_.FindSection(bytesOf(section), true);
    // The lookup follows the store's key-index mode, while DeleteKey always searches linearly.
    int line = items_.KeyIndexMode() ? items_.FindKeyIndexed(item, identBytes)
                                     : items_.FindKeyLinear(item, identBytes);
    if (line < 0)
        line = items_.AddKey(item, identBytes);

    const std::string newValue = bytesOf(value);
    std::string_view old = items_.Line(line).Value;
    std::string_view comment;
    std::size_t column = 0; // 1-based column of the comment's ";" in the stored value
    if (stripComments_) {
        const std::size_t semicolon = commentStart(old);
        if (semicolon != std::string_view::npos) {
            column = semicolon + 1;
            // The kept comment starts at its ';' and is capped at 255 UTF-8 characters.
            comment = leadingCharacters(old.substr(semicolon), MaxCommentLength);
            old = TrimIniBytes(old.substr(0, semicolon));
        }
    }
    // The comparison ignores the old comment, so writing the value that is already stored leaves
    // modified_ unset and causes no save.
    if (old == newValue)
        return;
    // The comment keeps its column: in the old value 10   ;c the ';' is at index 5 (column 6), and
    // the new value 7 gives width 2, so 4 spaces put the ';' at index 5 again. When the new value
    // reaches that column, a single space separates them.
    std::string stored = newValue;
    if (!comment.empty()) {
        const std::size_t width = newValue.size() + 1;
        stored.append(column > width ? column - width : 1, ' ');
        stored.append(comment);
    }
    items_.SetValue(line, std::move(stored));
    modified_ = true;
}

int TFastIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue)
{
    int value = 0;
    // A missing key is read as an empty string and passed to TryStrToInt; the default is used
    // whenever that fails.
    return TryStrToInt(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TFastIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TFastIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue)
{
    // Any non-zero integer reads as true; text that does not parse as an integer gives the
    // default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TFastIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TFastIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue)
{
    double value = 0;
    return TryStrToFloat(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TFastIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToText(value));
}

QStringList TFastIniFile::ReadSection(const QString &section)
{
    ensureLoaded();
    QStringList names;
    if (TSectionItem *item = items_.FindSection(bytesOf(section), false))
        for (const std::string &name : items_.SectionKeyNames(item))
            names.append(textOf(name));
    return names;
}

QStringList TFastIniFile::ReadSections()
{
    ensureLoaded();
    QStringList names;
    for (const std::string &name : items_.SectionNames())
        names.append(textOf(name));
    return names;
}

QStringList TFastIniFile::ReadSectionValues(const QString &section)
{
    QStringList values;
    // ReadString finds one line for each name, so duplicate keys repeat that line's value instead
    // of each showing its own.
    for (const QString &name : ReadSection(section))
        values.append(name + '=' + ReadString(section, name, QString()));
    return values;
}

void TFastIniFile::EraseSection(const QString &section)
{
    ensureLoaded();
    items_.EraseSection(bytesOf(section));
    // modified_ is set even when no such section existed.
    modified_ = true;
}

void TFastIniFile::DeleteKey(const QString &section, const QString &ident)
{
    ensureLoaded();
    TSectionItem *item = items_.FindSection(bytesOf(section), false);
    if (!item)
        return;
    // The search is always linear, so the first line with that key is removed whatever the index
    // mode.
    const int line = items_.FindKeyLinear(item, bytesOf(ident));
    if (line < 0)
        return;
    items_.DeleteLine(line);
    modified_ = true;
}

int TFastIniFile::CompareStringLists(const QStringList &a, const QStringList &b)
{
    // Size decides first: the longer list is greater whatever its strings hold.
    if (a.size() != b.size())
        return a.size() > b.size() ? 1 : -1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QByteArray x = a[i].toUtf8();
        const QByteArray y = b[i].toUtf8();
        // The shared prefix is compared as UTF-8 bytes, and then the shorter string is the lesser;
        // "ab" against "abc" gives -1.
        const int common = std::memcmp(x.constData(), y.constData(),
                                       static_cast<std::size_t>(std::min(x.size(), y.size())));
        if (common != 0)
            return common < 0 ? -1 : 1;
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
    }
    return 0;
}

TIniFile::TIniFile(const QString &fileName) : TFastIniFile(fileName)
{
    // Reads return the raw text with comments and quotes, and writes carry no old comment over.
    SetStripComments(false);
    SetStripQuotes(false);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    TFastIniFile::WriteString(section, ident, value);
    // The change is saved at once; UpdateFile writes only when the write actually changed
    // something.
    UpdateFile();
}

void TIniFile::EraseSection(const QString &section)
{
    TFastIniFile::EraseSection(section);
    UpdateFile();
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    TFastIniFile::DeleteKey(section, ident);
    UpdateFile();
}
