#include "app/trace.h"

#include "app/random.h"
#include "app/scene.h"
#include "app/trace_line.h"

namespace {

using namespace traceline;

// The writer's buffer goes to the file once it holds this much; a frame adds one line.
constexpr size_t TraceWriteAt = size_t{128} << 10;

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

TraceWriter::TraceWriter() : output(TraceWriteAt, MaxTraceLine + 1) {}

bool TraceWriter::open(const std::string& path, std::string& error) {
    return output.open("--trace", path, error);
}

void TraceWriter::writeFrame(uint64_t frame, const Scene* scene) {
    if (!output.isOpen()) {
        return;
    }
    appendTraceLine(output.text(), frame, scene);
    output.text() += '\n';
    output.frameDone();
}

bool TraceWriter::close() {
    return output.close();
}
