#pragma once

#include "common/IniItems.h"

#include <QString>
#include <QStringList>

// The program's INI file store. The whole file is held in memory (as UTF-8
// bytes; a file that is not valid UTF-8 is read as GB18030), lines are parsed
// only when needed, and the file is written back only by UpdateFile or the
// destructor, and only when something changed. Comments, blank lines and lines
// it does not understand survive a rewrite; an inline comment keeps its column
// when the value in front of it changes.
//
// Saving goes through a temporary file and a rename; a failed save raises
// QxError and leaves the old file as it was. Values, sections and key names
// holding CR, LF or NUL are refused with QxError, as they would inject lines.
class TFastIniFile {
public:
    explicit TFastIniFile(const QString &fileName);
    // Saves when modified; errors are swallowed here (callers that must know
    // call UpdateFile first).
    virtual ~TFastIniFile();
    TFastIniFile(const TFastIniFile &) = delete;
    TFastIniFile &operator=(const TFastIniFile &) = delete;

    const QString &FileName() const { return fileName_; }

    virtual QString ReadString(const QString &section, const QString &ident, const QString &defaultValue);
    // An empty ident with an empty value erases the section (or, with an empty
    // section too, saves); with a non-empty value it does nothing.
    virtual void WriteString(const QString &section, const QString &ident, const QString &value);

    // The typed values all go through ReadString and WriteString.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue);
    void WriteInteger(const QString &section, const QString &ident, int value);
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue);
    void WriteBool(const QString &section, const QString &ident, bool value);
    double ReadFloat(const QString &section, const QString &ident, double defaultValue);
    void WriteFloat(const QString &section, const QString &ident, double value);

    // Key names of a section, in file order, duplicates included.
    virtual QStringList ReadSection(const QString &section);
    // Every section header in file order, duplicates included.
    virtual QStringList ReadSections();
    // "name=value" for each key line of a section, the value as ReadString gives it.
    virtual QStringList ReadSectionValues(const QString &section);
    virtual void EraseSection(const QString &section);
    // Removes the first key line of that name (in either lookup mode).
    virtual void DeleteKey(const QString &section, const QString &ident);
    virtual void UpdateFile();

    // Forgets the contents; the next access reads the file again.
    virtual void Clear();
    // 1 when a has more lines, -1 when fewer, else the first difference of
    // a[i] and b[i] compared as bytes (-1 or 1), 0 when equal.
    static int CompareStringLists(const QStringList &a, const QStringList &b);
    virtual void SaveIfModified();
    virtual void Load();

    void SetLocaleCase(bool value);
    void SetCaseSensitive(bool value);
    bool LocaleCase() const { return localeCase_; }
    bool CaseSensitive() const { return caseSensitive_; }

    // StripComments: ReadString cuts an inline ";" comment (outside double
    // quotes) and WriteString keeps it behind the new value. StripQuotes:
    // ReadString drops one pair of matching surrounding quotes. Both are on
    // by default.
    bool StripComments() const { return stripComments_; }
    void SetStripComments(bool value) { stripComments_ = value; }
    bool StripQuotes() const { return stripQuotes_; }
    void SetStripQuotes(bool value) { stripQuotes_ = value; }

    bool Loaded() const { return loaded_; }
    bool Modified() const { return modified_; }
    bool KeyIndexMode() const { return items_.KeyIndexMode(); }

protected:
    void ensureLoaded();
    void applyCaseMode();

private:
    QString fileName_;
    bool caseSensitive_ = false;
    TIniItems items_;
    bool stripComments_ = true;
    bool loaded_ = false;
    bool modified_ = false;
    bool localeCase_ = true;
    bool stripQuotes_ = true;
};

// The plain settings file: the same engine, saved after every change, and
// keeping values exactly as written (no comment or quote stripping).
class TIniFile : public TFastIniFile {
public:
    explicit TIniFile(const QString &fileName);

    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
};
