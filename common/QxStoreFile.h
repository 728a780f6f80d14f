#pragma once

#include <QByteArray>
#include <QString>

// A file carried inside the program as stored data: a 4-byte little-endian
// length of the expanded file, then the file as one zlib stream. An empty
// value stands for an empty file. WriteOut expands it into a folder and
// records its version in the folder's "QxStoreFile.ini".
class TQxStoreFile {
public:
    // The file name the data is written under (no folder); also the section
    // of the version file. FileName is a second name of the same field.
    QString DataFile() const { return dataFile_; }
    void SetDataFile(const QString &name) { dataFile_ = name; }
    QString FileName() const { return dataFile_; }
    void SetFileName(const QString &name) { dataFile_ = name; }

    // Version of the stored data.
    QString SoftVer = QStringLiteral("00000000");

    // The stored data (shared, never copied: it may point into the program's image).
    const QByteArray &FileData() const { return fileData_; }
    void SetFileData(const QByteArray &data) { fileData_ = data; }

    // Length of the expanded file the stored data declares (0 when empty).
    // Raises QxError when the data cannot hold a file of that length.
    qint64 StoredLength() const;

    // Whether the file at Path has to be (re)written from this data: when it
    // is missing or not a regular file (links are not followed), its size
    // differs from the stored length, the version recorded beside it is older
    // than SoftVer or unreadable, or its bytes do not match the checksum
    // recorded when it was written.
    bool NeedsWrite(const QString &path) const;

    // Expands the data into the file at Path (through a temporary file and a
    // rename; a link or other entry in its place is removed, never written
    // through), then records the padded SoftVer and the file's checksum in the
    // version file. Raises QxError when the data is damaged or a file cannot
    // be written; the version is then not recorded.
    void WriteOut(const QString &path) const;

private:
    QString dataFile_;
    QByteArray fileData_;
};

// A version as it is compared and recorded: blanks removed at both ends, cut
// to 8 characters, "0" put in front up to 8 characters ("12" -> "00000012").
QString PadStoreVersion(const QString &version);

// Expands stored data into memory (the same rules as WriteOut).
QByteArray ExpandStoredData(const QByteArray &data);
