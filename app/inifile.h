#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct IniContent;

// A profile file ("[section]" headers and "key=value" lines) read and written the way Windows does it:
// section and key names match ignoring case and may hold blanks, values come back as written (blanks
// around them and one pair of enclosing quotes dropped), a write changes or adds one line in place and
// keeps the rest of the file byte for byte. Each call reads the file afresh, so several objects on the
// same file see each other's writes, unless the object was made by loaded(): then the file is read once and
// every read answers from that copy (start-up reads some ninety keys).
//
// Encoding: a file that is valid UTF-8 is read as UTF-8, anything else as Windows-1252 (files written
// on Windows); a write keeps the encoding the file was read in, and a new file is UTF-8.
class IniFile
{
public:
    enum class Encoding { Utf8, Windows1252 };

    explicit IniFile(const QString& path);
    // The file read now, once; reads come from this copy and writes through the object keep it current.
    static IniFile loaded(const QString& path);

    QString path() const { return m_path; }

    // The key's value, or Default when the file, the section or the key is missing. The result is cut to
    // BufferSize - 1 characters, as a fixed receive buffer would cut it.
    QString readString(const QString& Section, const QString& Key, const QString& Default = QString(),
                       int BufferSize = 1024) const;
    bool hasKey(const QString& Section, const QString& Key) const;
    // Section names in file order.
    QStringList sections() const;
    // Key names of a section in file order.
    QStringList keys(const QString& Section) const;

    // Changes the key's value, or adds the key at the end of its section, or the section at the end of
    // the file. False when the file cannot be written (the file is then left as it was).
    bool writeString(const QString& Section, const QString& Key, const QString& Value);
    // Removes the key's line; true also when there was none.
    bool deleteKey(const QString& Section, const QString& Key);

    // The file's encoding as it would be read now (UTF-8 for a missing file).
    Encoding encoding() const;

    // Text codecs of the file.
    static QString decodeWindows1252(const QByteArray& bytes);
    static QByteArray encodeWindows1252(const QString& text); // characters outside the code page become '?'
    static bool isValidUtf8(const QByteArray& bytes);

private:
    IniContent content() const;
    bool store(const IniContent& c);

    QString m_path;
    std::shared_ptr<const IniContent> m_loaded;
};

// A file of the given name in the folder (the current folder when empty), found whatever the case of its
// name; the plain folder/name when there is none.
QString FindFileIgnoringCase(const QString& name, const QString& folder = QString());
