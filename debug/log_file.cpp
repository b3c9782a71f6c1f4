#include "log_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace marlin {

LogFileWriter::LogFileWriter(std::string path) : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb")) {
    if (!file_) fail(errno);
}

LogFileWriter::~LogFileWriter() {
    if (file_) std::fclose(file_);
}

void LogFileWriter::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
}

void LogFileWriter::commit() {
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) fail(errno);
}

void LogFileWriter::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
}

void LogFileWriter::fail(int error) const {
    throw std::runtime_error("Cannot write the log to \"" + path_ + "\": " + std::strerror(error));
}

}  // namespace marlin
