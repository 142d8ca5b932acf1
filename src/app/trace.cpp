#include "app/trace.h"

#include "app/random.h"
#include "app/scene.h"
#include "app/trace_line.h"

namespace {

using namespace traceline;

// The writer's buffer goes to the file once it holds this much, so it never outgrows its reserve.
constexpr size_t TraceWriteAt = size_t{128} << 10;
constexpr size_t TraceReserve = TraceWriteAt + MaxTraceLine + 1;

} // namespace

void appendTraceLine(std::string& out, uint64_t frame, const Scene* scene) {
    TraceLine line(out);
    line.put("{\"frame\":");
    line.number(frame);
    // A scene the trace has no name for (none of the game's) is null, with no keys of its own.
    const char* name = scene != nullptr ? scene->traceName() : nullptr;
    if (name == nullptr) {
        line.put(",\"scene\":null");
    } else {
        line.text("scene", name);
    }
    line.field("rng", randomState);
    if (name != nullptr) {
        scene->writeTraceFields(line);
    }
    line.put('}');
}

size_t maxTraceLineLength() {
    return MaxTraceLine;
}

std::string traceLine(uint64_t frame, const Scene* scene) {
    std::string line;
    appendTraceLine(line, frame, scene);
    return line;
}

bool TraceWriter::open(const std::string& path, std::string& error) {
    close();
    file = OutputFile();
    active = file.prepare("--trace", path, error);
    buffer.clear();
    buffer.reserve(TraceReserve);
    return active;
}

void TraceWriter::writeFrame(uint64_t frame, const Scene* scene) {
    if (!active) {
        return;
    }
    appendTraceLine(buffer, frame, scene);
    buffer += '\n';
    if (buffer.size() >= TraceWriteAt) {
        writeBuffer();
    }
}

bool TraceWriter::close() {
    if (!active) {
        return true;
    }
    writeBuffer();
    active = false;
    return file.finish();
}

void TraceWriter::writeBuffer() {
    file.write(buffer.data(), buffer.size());
    buffer.clear();
}
