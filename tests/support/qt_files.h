// Files for the tests that use Qt: a fresh working folder, a file's bytes, and tiny ROM files.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "tiny_roms.h"

namespace marlin::testing {

// A fresh folder that is the working folder while this lives, for what the console's
// save writes there; the working folder before is the working folder again afterwards.
class WorkingFolder {
public:
    WorkingFolder() : previous_(QDir::currentPath()), entered_(QDir::setCurrent(folder_.path())) {}
    ~WorkingFolder() { QDir::setCurrent(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    bool entered() const { return entered_; }
    QDir dir() const { return QDir(folder_.path()); }

private:
    QString previous_;
    QTemporaryDir folder_;
    bool entered_;
};

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes `bytes` to `name` in `folder`, whole, and returns the file's path.
inline QString writeFile(const QDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A 32 KiB ROM file whose code starts at 0x0100.
inline QString writeRom(const QDir& folder, const QString& name, std::span<const uint8_t> code) {
    const std::vector<uint8_t> image = romImage(code);
    return writeFile(folder, name, QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())));
}
inline QString writeRom(const QDir& folder, const QString& name, std::initializer_list<uint8_t> code) {
    return writeRom(folder, name, std::span(code.begin(), code.size()));
}

}  // namespace marlin::testing
