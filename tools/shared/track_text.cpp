#include "track_text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

struct ShapeWord {
    const char* word;
    int32_t shape;
};

constexpr ShapeWord SHAPE_WORDS[] = {
    {"hold", Hold}, {"linear", Linear}, {"smooth", SmoothStep}, {"ease-in", EaseIn},
};

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool parseInteger(const std::string& field, long long lo, long long hi, long long& out)
{
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(field.c_str(), &end, 10);
    if (errno != 0 || end == field.c_str() || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool parseShape(const std::string& field, int32_t& shape)
{
    for (const ShapeWord& w : SHAPE_WORDS) {
        if (field == w.word) {
            shape = w.shape;
            return true;
        }
    }
    long long raw;
    if (!parseInteger(field, -128, 127, raw))
        return false;
    shape = int32_t(raw);
    return true;
}

void putInt32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

} // namespace

bool isValidTrackName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string shapeName(int32_t shape)
{
    for (const ShapeWord& w : SHAPE_WORDS) {
        if (w.shape == shape)
            return w.word;
    }
    return std::to_string(shape);
}

bool parseTrackText(const std::string& text, const std::string& source,
                    std::vector<TrackText>& tracks, std::string& error,
                    std::vector<std::string>* warnings)
{
    std::vector<TrackText> parsed;
    std::set<std::string> names;
    bool sectioned = false;
    int lineNumber = 0;
    size_t pos = 0;

    auto fail = [&](const std::string& what) {
        error = source + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };

    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;

        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::vector<std::string> fields = splitFields(line);
        if (fields.empty())
            continue;

        if (fields[0].front() == '[') {
            std::string header = fields.size() == 1 ? fields[0] : "";
            if (header.size() < 3 || header.back() != ']')
                return fail("a track header is \"[name]\" alone on its line");
            std::string name = header.substr(1, header.size() - 2);
            if (!isValidTrackName(name))
                return fail("track name \"" + name + "\" may hold only letters, digits, '.', '_' and '-'");
            if (!sectioned && !parsed.empty())
                return fail("keys before the first track header");
            if (!names.insert(name).second)
                return fail("track \"" + name + "\" appears twice");
            sectioned = true;
            parsed.push_back(TrackText{name, {}});
            continue;
        }

        if (fields.size() != 3)
            return fail("expected \"ROW VALUE SHAPE\", found " + std::to_string(fields.size()) + " fields");
        long long row;
        if (!parseInteger(fields[0], INT32_MIN, INT32_MAX, row))
            return fail("row \"" + fields[0] + "\" is not a whole number in the 32-bit range");
        char* valueEnd = nullptr;
        errno = 0;
        float value = std::strtof(fields[1].c_str(), &valueEnd);
        bool outOfRange = errno == ERANGE;
        if (valueEnd == fields[1].c_str() || *valueEnd != '\0')
            return fail("value \"" + fields[1] + "\" is not a number");
        if (outOfRange && std::isinf(value))
            return fail("value \"" + fields[1] + "\" is beyond the float range (largest 3.40282347e+38)");
        if (!std::isfinite(value))
            return fail("value \"" + fields[1] + "\" is not finite");
        // ERANGE also comes with values that keep a few bits (subnormal ones);
        // only a value lost altogether is worth a word.
        if (outOfRange && value == 0.0f && warnings)
            warnings->push_back(source + ":" + std::to_string(lineNumber) + ": value \"" + fields[1] +
                                "\" is too small for a float and becomes 0");
        int32_t shape;
        if (!parseShape(fields[2], shape))
            return fail("unknown shape \"" + fields[2] + "\" (hold, linear, smooth, ease-in, or -128..127)");

        if (parsed.empty())
            parsed.push_back(TrackText{});
        std::vector<TrackKey>& keys = parsed.back().keys;
        if (!keys.empty() && row <= keys.back().row)
            return fail("row " + std::to_string(row) + " does not come after row " +
                        std::to_string(keys.back().row));
        keys.push_back(TrackKey{int32_t(row), value, shape});
    }
    tracks = std::move(parsed);
    return true;
}

std::vector<unsigned char> encodeTrackFile(const std::vector<TrackKey>& keys)
{
    std::vector<unsigned char> out;
    out.reserve(4 + 9 * keys.size());
    putInt32(out, uint32_t(keys.size()));
    for (const TrackKey& key : keys) {
        uint32_t valueBits;
        std::memcpy(&valueBits, &key.value, sizeof valueBits);
        putInt32(out, uint32_t(key.row));
        putInt32(out, valueBits);
        out.push_back(static_cast<unsigned char>(int8_t(key.shape)));
    }
    return out;
}

std::string formatTrackText(const Track& track)
{
    std::string out;
    char line[96];
    for (int32_t k = 0; k < track.keyCount; ++k) {
        const TrackKey& key = track.keys[k];
        // Nine significant digits read back to the same float.
        std::snprintf(line, sizeof line, "%d %.9g %s\n", key.row, double(key.value),
                      shapeName(key.shape).c_str());
        out += line;
    }
    return out;
}
