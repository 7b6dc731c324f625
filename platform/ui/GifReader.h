#pragma once
// Walks the blocks of a GIF file and cuts it into one single-frame GIF per frame, so that a
// picture loader that only reads the first frame can decode every frame. The walk trusts no
// length in the file: a block that would run past the data ends it.

#include <QByteArray>

#include <cstdint>
#include <optional>

// One frame cut out of a GIF: a complete GIF of its own, with the values of the frame.
struct GifFrameBytes
{
    QByteArray gif;          // header, screen descriptor, global colour table, frame, trailer
    int left = 0, top = 0;   // offset in the logical screen (image descriptor)
    int width = 0, height = 0;
    uint32_t delay = 0xFFFFFFFFu; // hundredths of a second; all bits set without a control extension
    uint32_t disposal = 0;        // 0 to 7; 0 without a control extension
};

class GifReader
{
public:
    explicit GifReader(QByteArray data);

    // The data begins with "GIF" (any version) and holds a complete screen descriptor and
    // global colour table.
    bool IsGif() const { return m_bValid; }
    int ScreenWidth() const { return m_nWidth; }
    int ScreenHeight() const { return m_nHeight; }

    // Back to the first block after the global colour table.
    void Rewind() { m_nOffset = m_nFirstBlock; }
    // Steps over the next frame's blocks; false at the trailer, an unknown block or a block
    // that runs past the data (the offset is then unchanged).
    bool SkipFrameBlocks();
    // Cuts out the next frame; nothing where SkipFrameBlocks would fail.
    std::optional<GifFrameBytes> ExtractFrame();
    // The number of frames from the first block on (SkipFrameBlocks until it fails).
    int CountFrames();

private:
    struct FrameSpan
    {
        size_t begin = 0, end = 0; // bytes of the frame: [begin, end)
        size_t image = 0;          // start of the image or plain-text block
        bool hasControl = false;
        size_t control = 0;        // start of the graphic control extension
    };
    // Length of the block at an offset, or nothing when it is unknown or runs past the data.
    std::optional<size_t> BlockLength(size_t at) const;
    std::optional<size_t> SubBlocksLength(size_t at) const;
    std::optional<FrameSpan> NextFrame() const;
    uint8_t Byte(size_t at) const { return static_cast<uint8_t>(m_data[static_cast<qsizetype>(at)]); }
    int Word(size_t at) const { return Byte(at) | (Byte(at + 1) << 8); }

    QByteArray m_data;
    bool m_bValid = false;
    int m_nWidth = 0, m_nHeight = 0;
    size_t m_nColourTable = 0;
    size_t m_nFirstBlock = 0;
    size_t m_nOffset = 0;
};

// How long a frame stays, in milliseconds: 100 for a delay below 5 hundredths, else the delay
// times 10 in 32-bit arithmetic (a frame without a control extension stays for weeks).
uint32_t GifFrameWaitMs(uint32_t delay);
