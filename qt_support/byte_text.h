// 8-bit text through Qt strings, one character per byte both ways (Latin-1): console
// lines and file names come back byte for byte whatever their encoding. Header-only,
// for every part of the program that links Qt.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace marlin {

inline QString fromBytes(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Characters above U+00FF, which no byte gives, come back as '?'.
inline std::string toBytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace marlin
