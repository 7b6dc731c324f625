/*
 * Runs GIF parsing and playback against files built in memory, so the expected frames, delays and
 * colours are known exactly. GifBuilder appends blocks to one byte array and Done returns a copy
 * closed with the trailer. The bytes go to GifReader, which counts frames and cuts them out as
 * separate GIFs, or to CMorvikGIF, which loads and animates them. Playback advances while a test
 * runs, so those tests poll through WaitFor, which keeps Qt events moving.
 */
#include "platform/ui/GifReader.h"
#include "platform/ui/MorvikGIF.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Small GIFs put together block by block: a 4-colour global table (white, red, green, blue),
// images coded as plain pixel codes.
struct GifBuilder
{
    QByteArray bytes;

    explicit GifBuilder(int width = 4, int height = 4)
    {
        bytes = "GIF89a";
        Word(width);
        Word(height);
        // Bit 7 announces the table and the low three bits hold n for 2^(n+1) colours: n = 1 gives
        // 4 colours, 12 bytes. After the 13 header bytes this is the 13 + 12 used below.
        bytes += char(0x81); // global table of 4 colours
        bytes += char(0);
        bytes += char(0);
        bytes += QByteArray::fromHex("ffffffff000000ff000000ff");
    }
    void Word(int v)
    {
        bytes += char(v & 0xFF);
        bytes += char((v >> 8) & 0xFF);
    }
    GifBuilder& Control(int delay, int disposal)
    {
        bytes += QByteArray::fromHex("21f904");
        // The disposal method sits in bits 2 to 4, so 2 becomes 0x08. Bit 0 stays clear, so the
        // transparent index after the delay has no effect.
        bytes += char((disposal & 7) << 2);
        Word(delay);
        bytes += char(0);
        bytes += char(0);
        return *this;
    }
    GifBuilder& Comment(const QByteArray& text)
    {
        bytes += QByteArray::fromHex("21fe");
        bytes += char(text.size());
        bytes += text;
        bytes += char(0);
        return *this;
    }
    GifBuilder& Application()
    {
        bytes += QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("03010000") + char(0);
        return *this;
    }
    // Fills the rectangle with one colour index from 0 to 3. The data size is predictable, which
    // the cut points in the tests rely on: 4x4 pixels need 16 pixel codes, 8 clear codes and an
    // end code, 75 bits or 10 bytes.
    GifBuilder& Image(int left, int top, int width, int height, int colour)
    {
        bytes += char(0x2C);
        Word(left);
        Word(top);
        Word(width);
        Word(height);
        bytes += char(0);
        bytes += char(2); // code size 2: clear 4, end 5, codes of 3 bits
        QList<int> codes;
        // After a clear code the second pixel makes the decoder add entry 6. A third would add
        // entry 7, fill the 3-bit range and make it read 4-bit codes.
        for (int i = 0; i < width * height; ++i) {
            if (i % 2 == 0)
                codes << 4; // a clear code every two pixels keeps the width at 3 bits
            codes << colour;
        }
        codes << 5;
        QByteArray data;
        unsigned bits = 0;
        int count = 0;
        for (int c : codes) {
            // Codes are packed from the low bit up. For colour 1 the codes 4, 1, 1 give 4 + 8 + 64
            // = 76, so 0x4C is written and one bit waits for the next byte.
            bits |= unsigned(c) << count;
            count += 3;
            while (count >= 8) {
                data += char(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        }
        // A 2x2 image has 21 bits, so 5 are left over here; without this byte the end code would
        // be lost.
        if (count > 0)
            data += char(bits & 0xFF);
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const QByteArray chunk = data.mid(i, 255);
            bytes += char(chunk.size());
            bytes += chunk;
        }
        bytes += char(0);
        return *this;
    }
    GifBuilder& Raw(const QByteArray& b)
    {
        bytes += b;
        return *this;
    }
    QByteArray Done() const { return bytes + char(0x3B); }
};

struct WalkCase
{
    const char* name;
    QByteArray data;
    bool isGif;
    QList<uint32_t> delays; // one per frame found
    QList<uint32_t> disposals;
};

} // namespace

TEST(GifReaderTest, FrameWalkOverCraftedFiles)
{
    // The file is 81 bytes long. Cutting 6 removes the trailer, the end marker, three data bytes
    // and their length, so the second frame has no pixel data and is not reported. The cut at 13 +
    // 12 + 4 stops just before the first delay.
    const QByteArray two = GifBuilder().Control(10, 2).Image(0, 0, 4, 4, 1).Control(20, 1).Image(1, 1, 2, 2, 2).Done();
    const QByteArray noControl = GifBuilder().Image(0, 0, 4, 4, 1).Control(7, 3).Image(0, 0, 2, 2, 3).Done();
    // A file counts as a GIF when its header and global table fit: 0x87 announces 256 colours, 768
    // bytes, and 20 are not enough. Damage further on keeps it a GIF and ends the walk with the
    // frames found so far.
    const WalkCase cases[] = {
        {"two frames", two, true, {10, 20}, {2, 1}},
        {"frame without a control extension", noControl, true, {0xFFFFFFFFu, 7}, {0, 3}},
        {"notes before and between", GifBuilder().Application().Comment("hi").Control(3, 0).Comment("x").Image(0, 0, 4, 4, 1)
                                          .Comment("y").Control(0, 0).Image(0, 0, 4, 4, 2).Done(),
         true, {3, 0}, {0, 0}},
        {"truncated inside the second frame", two.left(two.size() - 6), true, {10}, {2}},
        {"truncated inside the first control extension", two.left(13 + 12 + 4), true, {}, {}},
        {"sub-block length past the end", GifBuilder().Control(1, 0).Image(0, 0, 4, 4, 1).Raw(QByteArray::fromHex("2c0000000004000400000278")).bytes,
         true, {1}, {0}},
        {"unknown extension ends the walk", GifBuilder().Image(0, 0, 4, 4, 1).Raw(QByteArray::fromHex("21aa0100")).Image(0, 0, 4, 4, 2).Done(),
         true, {0xFFFFFFFFu}, {0}},
        {"control extension before the trailer", GifBuilder().Image(0, 0, 4, 4, 1).Control(5, 0).Done(), true, {0xFFFFFFFFu}, {0}},
        {"local colour table larger than the data", GifBuilder().Raw(QByteArray::fromHex("2c00000000040004008702")).bytes, true, {}, {}},
        {"header only", QByteArray("GIF89a\x04\x00", 8), false, {}, {}},
        {"global table past the end", QByteArray("GIF87a\x04\x00\x04\x00\x87\x00\x00", 13) + QByteArray(20, '\0'), false, {}, {}},
        {"any version bytes", GifBuilder().Raw("").Image(0, 0, 4, 4, 1).Done().replace(3, 3, "xyz"), true, {0xFFFFFFFFu}, {0}},
        {"not a GIF", QByteArray("\x89PNG\r\n\x1a\n", 8), false, {}, {}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        GifReader reader(c.data);
        ASSERT_EQ(reader.IsGif(), c.isGif);
        // Counting must not move the reading position: the loop below still expects the first
        // frame.
        EXPECT_EQ(reader.CountFrames(), c.delays.size());
        QList<uint32_t> delays, disposals;
        while (auto frame = reader.ExtractFrame()) {
            delays << frame->delay;
            disposals << frame->disposal;
            // Each cut is a GIF of its own: the same header and table, one frame, the trailer.
            EXPECT_TRUE(frame->gif.startsWith(c.data.left(13 + 12)));
            EXPECT_EQ(frame->gif.back(), char(0x3B));
        }
        EXPECT_EQ(delays, c.delays);
        EXPECT_EQ(disposals, c.disposals);
    }
}

TEST(GifReaderTest, CutFramesCarryTheirPlaceAndDecode)
{
    GifReader reader(GifBuilder(6, 5).Control(10, 0).Image(0, 0, 6, 5, 1).Control(10, 2).Image(2, 1, 3, 2, 3).Done());
    auto first = reader.ExtractFrame();
    auto second = reader.ExtractFrame();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(reader.ExtractFrame());
    EXPECT_EQ(QRect(second->left, second->top, second->width, second->height), QRect(2, 1, 3, 2));
    // The cut keeps the 6x5 screen of the original header, so the frame is looked up at its own
    // offset.
    const QImage picture = QImage::fromData(second->gif, "GIF");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(second->left, second->top), QColor(0, 0, 255));
}

// Delays are hundredths of a second. Those below 5 become 100 ms, others are multiplied by 10. The
// value for a missing control extension wraps in 32 bits: 0xFFFFFFFF * 10 leaves 0xFFFFFFF6.
TEST(GifReaderTest, FrameWaits)
{
    const struct { uint32_t delay, ms; } cases[] = {
        {0, 100}, {1, 100}, {4, 100}, {5, 50}, {10, 100}, {250, 2500}, {0xFFFFFFFFu, 0xFFFFFFF6u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GifFrameWaitMs(c.delay), c.ms) << c.delay;
}

namespace {
// Gives up after 10 seconds, so a stalled animation fails the test instead of hanging it. The last
// call of the condition still counts a result that arrived in the final round.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
} // namespace

TEST(MorvikGifTest, TheWaitPicturePlaysTwelveFramesAndStartsAgain)
{
    CMorvikGIF gif;
    ASSERT_TRUE(gif.LoadFromResource(QStringLiteral("381"), QStringLiteral("gif")));
    EXPECT_EQ(gif.size(), QSize(32, 32));
    ASSERT_EQ(gif.Frames().size(), 12u);
    for (const GifFrame& f : gif.Frames()) {
        EXPECT_EQ(f.delay, 10u);
        EXPECT_EQ(f.disposal, 0u);
        EXPECT_EQ(QRect(f.left, f.top, f.width, f.height), QRect(0, 0, 32, 32));
    }
    EXPECT_FALSE(gif.Draw()); // an animation reports FALSE once started
    // A cycle takes about 1.2 seconds. Frame 11 is awaited first because a 0 seen after it can
    // only come from starting again.
    EXPECT_TRUE(WaitFor([&] { return gif.CurrentFrame() == 11; }));
    EXPECT_TRUE(WaitFor([&] { return gif.CurrentFrame() == 0; }));
    EXPECT_TRUE(gif.IsPlaying());
    gif.StopAnimation();
    EXPECT_FALSE(gif.IsPlaying());
}

TEST(MorvikGifTest, FramesAreComposedWithTheirOffsetsAndDisposal)
{
    // Frame 0 paints red over the screen; frame 1 paints blue at (2, 1), is disposed to the
    // background and the cycle starts again on the background colour.
    CMorvikGIF gif;
    // Delay 0 plays as 100 ms, so frame 1 comes soon. Its own delay of 0xFFFF means 655,350 ms,
    // almost 11 minutes, so it is still showing during the checks.
    ASSERT_TRUE(gif.LoadFromMemory(GifBuilder(6, 5).Control(0, 0).Image(0, 0, 6, 5, 1).Control(0xFFFF, 2).Image(2, 1, 3, 2, 3).Done()));
    gif.Draw();
    ASSERT_TRUE(WaitFor([&] { return gif.CurrentFrame() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return gif.Snapshot().pixelColor(2, 1) == QColor(0, 0, 255); }));
    // Frame 1 covers columns 2 to 4 and rows 1 to 2, so (4, 2) is its last pixel; the red corners
    // are left from frame 0.
    const QImage shown = gif.Snapshot();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(4, 2), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(5, 4), QColor(255, 0, 0));
    gif.StopAnimation(); // ends the long wait at once
    EXPECT_EQ(gif.CurrentFrame(), 1u);
}

TEST(MorvikGifTest, StillPicturesTruncatedFilesAndReloading)
{
    CMorvikGIF gif;
    // One frame: drawn once, no animation.
    ASSERT_TRUE(gif.LoadFromMemory(GifBuilder(3, 2).Image(0, 0, 3, 2, 2).Done()));
    EXPECT_TRUE(gif.Frames().empty());
    EXPECT_TRUE(gif.Draw());
    EXPECT_FALSE(gif.IsPlaying());
    EXPECT_EQ(gif.Snapshot().pixelColor(1, 1), QColor(0, 255, 0));

    // Another format at its own size.
    QImage png(7, 3, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    ASSERT_TRUE(gif.LoadFromMemory(bytes));
    EXPECT_EQ(gif.size(), QSize(7, 3));
    EXPECT_TRUE(gif.Draw());

    // A truncated animation plays the frames that are whole.
    const QByteArray three = GifBuilder().Control(1, 0).Image(0, 0, 4, 4, 1).Control(1, 0).Image(0, 0, 4, 4, 2)
                                 .Control(1, 0).Image(0, 0, 4, 4, 3).Done();
    // The cut takes the trailer, the end marker and three of the third image's ten data bytes.
    ASSERT_TRUE(gif.LoadFromMemory(three.left(three.size() - 5)));
    EXPECT_EQ(gif.Frames().size(), 2u);
    gif.Draw();
    EXPECT_TRUE(WaitFor([&] { return gif.IsPlaying(); }));

    // Loading again stops the running animation first; nothing left of the first picture.
    EXPECT_FALSE(gif.LoadFromMemory(QByteArray("GIF89a", 6)));
    EXPECT_FALSE(gif.IsPlaying());
    EXPECT_TRUE(gif.Frames().empty());
    EXPECT_FALSE(gif.Draw());
    EXPECT_FALSE(gif.LoadFromMemory(QByteArray("not a picture")));
    EXPECT_FALSE(gif.LoadFromMemory(GifBuilder().Done())); // no frame at all
}

TEST(MorvikGifTest, DestroyingThePlayingControlStopsItsThread)
{
    auto* gif = new CMorvikGIF;
    ASSERT_TRUE(gif->LoadFromResource(QStringLiteral("381"), QStringLiteral("gif")));
    gif->show();
    gif->Draw();
    ASSERT_TRUE(WaitFor([&] { return gif->IsPlaying(); }));
    delete gif; // joins the thread; a queued repaint for the gone control is dropped
    QCoreApplication::processEvents();
    SUCCEED();
}
