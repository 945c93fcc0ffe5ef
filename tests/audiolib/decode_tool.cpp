// audiolib_decode MP3 RAW: decodes an MP3 with this platform's decoder and
// writes the samples, raw 16-bit stereo, to RAW. Prints the frame count.
#include "decoder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: audiolib_decode MP3 RAW\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Pcm pcm;
    if (!decodeMp3(bytes.data(), bytes.size(), argv[1], &pcm))
        return 1;
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(pcm.samples.data()), std::streamsize(pcm.frames * BYTES_PER_FRAME));
    std::printf("%lld frames\n", static_cast<long long>(pcm.frames));
    return out ? 0 : 1;
}
