/*
 * Text gathers in memory until frameDone finds at least writeAt bytes; flush then hands it to the
 * file and empties the buffer, and close flushes the rest.
 */
#include "app/buffered_output.h"

bool BufferedOutput::open(std::string_view option, const std::string& path, std::string& error) {
    close();
    file = OutputFile();
    active = file.prepare(option, path, error);
    buffer.clear();
    buffer.reserve(reserve);
    return active;
}

void BufferedOutput::frameDone() {
    if (buffer.size() >= writeAt) {
        flush();
    }
}

void BufferedOutput::flush() {
    file.write(buffer.data(), buffer.size());
    buffer.clear();
}

bool BufferedOutput::close() {
    // A second close, or one before open, writes nothing.
    if (!active) {
        return !file.failed();
    }
    flush();
    active = false;
    return file.finish();
}
