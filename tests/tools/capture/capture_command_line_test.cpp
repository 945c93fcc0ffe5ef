#include "capture_command_line.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Parsed {
    CommandLine result;
    Options options;
    std::string why;
};

Parsed parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "capture");
    Parsed p{};
    p.result = parseCommandLine(int(args.size()), args.data(), p.options, p.why);
    return p;
}

TEST(CaptureCommandLine, RefusesWithOneSentence)
{
    struct Case {
        std::vector<const char*> args;
        const char* why; // the start of the sentence
    };
    const Case cases[] = {
        {{}, "expected a command and its target"},
        {{"video"}, "expected a command and its target"},
        {{"--help", "x"}, "unknown command \"--help\""},
        {{"movie", "x.mp4"}, "unknown command \"movie\""},
        {{"video", "v.mp4", "--size"}, "--size wants WxH"},
        {{"video", "v.mp4", "--size", "16384x16384"}, "--size wants WxH"},
        {{"video", "v.mp4", "--fps", "241"}, "--fps wants a whole number from 1 to 240, not \"241\""},
        {{"video", "v.mp4", "--from", "-1"}, "--from wants a row from 0 to 1000000"},
        {{"frames", "d", "--to", "ten"}, "--to wants a row"},
        {{"video", "v.mp4", "--timeline"}, "--timeline wants a file"},
        {{"video", "v.mp4", "--from", "10", "--to", "10"}, "--from must lie before --to"},
        {{"frames", "d", "--from", "16:1", "--to", "1000"}, "--from must lie before --to"},
        {{"video", "v.mp4", "--size", "641x360"}, "a video's --size must be even"},
        {{"frames", "d", "--verbose"}, "unknown option \"--verbose\""},
        {{"stills", "d", "5", "--fps", "30"}, "unknown option \"--fps\""},
        {{"sheet", "s.png", "--from", "3"}, "unknown option \"--from\""},
        {{"sheet", "s.png", "extra"}, "unknown option \"extra\""},
        {{"stills", "d"}, "stills wants at least one row"},
        {{"stills", "d", "-1"}, "row \"-1\" is not a row"},
        {{"stills", "d", "36:5"}, "row \"36:5\" is not a row"},
        {{"sheet", "s.png", "--size", "1x16"}, "a sheet of frames 1x16 would pass 33177600 pixels"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        EXPECT_EQ(p.result, CommandLine::Refused) << line;
        EXPECT_EQ(p.why.rfind(c.why, 0), 0u) << line << ": " << p.why;
    }
}

TEST(CaptureCommandLine, ReadsEachCommand)
{
    for (const char* help : {"--help", "-h"})
        EXPECT_EQ(parse({help}).result, CommandLine::Help) << help;

    Parsed video = parse({"video", "v.mp4"});
    ASSERT_EQ(video.result, CommandLine::Run) << video.why;
    EXPECT_EQ(video.options.command, Command::Video);
    EXPECT_EQ(video.options.target, "v.mp4");
    EXPECT_EQ(video.options.width, 1920);
    EXPECT_EQ(video.options.height, 1080);
    EXPECT_EQ(video.options.fps, 60);
    EXPECT_EQ(video.options.from, 0.0);
    EXPECT_TRUE(std::isinf(video.options.to));
    EXPECT_FALSE(video.options.toGiven);
    EXPECT_FALSE(video.options.verbose);
    EXPECT_TRUE(video.options.timeline.empty());

    Parsed part = parse({"video", "v.mp4", "--size", "640x360", "--fps", "30", "--from", "16:1", "--to", "2000.5",
                         "--verbose", "--timeline", "t.tracks"});
    ASSERT_EQ(part.result, CommandLine::Run) << part.why;
    EXPECT_EQ(part.options.width, 640);
    EXPECT_EQ(part.options.height, 360);
    EXPECT_EQ(part.options.fps, 30);
    EXPECT_EQ(part.options.from, 1024.0);
    EXPECT_EQ(part.options.to, 2000.5);
    EXPECT_TRUE(part.options.toGiven);
    EXPECT_TRUE(part.options.verbose);
    EXPECT_EQ(part.options.timeline, "t.tracks");

    Parsed frames = parse({"frames", "d", "--to", "64"});
    ASSERT_EQ(frames.result, CommandLine::Run) << frames.why;
    EXPECT_EQ(frames.options.command, Command::Frames);
    EXPECT_TRUE(frames.options.toGiven);

    // Stills are named by the row as given, BAR:BEAT by the row it names.
    Parsed stills = parse({"stills", "d", "0", "--size", "320x180", "16:1", "1024.5", "36:1+2"});
    ASSERT_EQ(stills.result, CommandLine::Run) << stills.why;
    EXPECT_EQ(stills.options.command, Command::Stills);
    EXPECT_EQ(stills.options.rows, (std::vector<Row>{0.0, 1024.0, 1024.5, 2306.0}));
    EXPECT_EQ(stills.options.rowTexts, (std::vector<std::string>{"0", "1024", "1024.5", "2306"}));
    EXPECT_EQ(stills.options.width, 320);

    Parsed tall = parse({"sheet", "s.png", "--size", "1080x1920"});
    ASSERT_EQ(tall.result, CommandLine::Run) << tall.why;
    EXPECT_EQ(tall.options.command, Command::Sheet);
}

} // namespace
