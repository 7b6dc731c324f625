/*
 * Measures GIF blocks without decoding any pixels. NextFrame finds the byte span of the frame at
 * m_nOffset through BlockLength, which adds a block's fixed part to its chain of sub-blocks.
 * SkipFrameBlocks and ExtractFrame both rest on that span and move the offset only when it was
 * found.
 */
#include "platform/ui/GifReader.h"

namespace {
constexpr size_t kHeaderSize = 13; // "GIF89a" + logical screen descriptor

size_t ColourTableSize(uint8_t packed)
{
    // The low three bits n stand for 2^(n+1) colours of 3 bytes: 0x80 gives 2 colours in 6 bytes,
    // 0x87 gives 256 in 768. Without the top bit there is no table.
    return (packed & 0x80) ? 3u * (size_t(1) << ((packed & 0x07) + 1)) : 0u;
}
} // namespace

GifReader::GifReader(QByteArray data) : m_data(std::move(data))
{
    const size_t size = static_cast<size_t>(m_data.size());
    // Byte and Word check no bounds, so this test must come before the reads at offsets 6 to 10.
    if (size < kHeaderSize || !m_data.startsWith("GIF"))
        return;
    m_nWidth = Word(6);
    m_nHeight = Word(8);
    m_nColourTable = ColourTableSize(Byte(10));
    m_nFirstBlock = kHeaderSize + m_nColourTable;
    if (m_nFirstBlock > size)
        return;
    m_nOffset = m_nFirstBlock;
    m_bValid = true;
}

std::optional<size_t> GifReader::SubBlocksLength(size_t at) const
{
    // Length bytes up to and including the zero terminator, which must lie inside the data.
    const size_t size = static_cast<size_t>(m_data.size());
    size_t pos = at;
    while (pos < size) {
        const uint8_t n = Byte(pos);
        if (n == 0)
            return pos + 1 - at;
        // Steps over the length byte and its n bytes: 02 AA BB 00 goes from 0 to 3 and returns 4.
        // A length that leads past the data ends the loop without a result.
        pos += 1 + n;
    }
    return std::nullopt;
}

std::optional<size_t> GifReader::BlockLength(size_t at) const
{
    const size_t size = static_cast<size_t>(m_data.size());
    if (at >= size)
        return std::nullopt;
    size_t fixed = 0;
    bool subBlocks = true;
    const uint8_t intro = Byte(at);
    if (intro == 0x3B) {
        fixed = 1;
        subBlocks = false;
    } else if (intro == 0x2C) {
        if (at + 10 > size)
            return std::nullopt;
        // Ten descriptor bytes, the local colour table, then one byte for the LZW code size; the
        // sub-blocks start after that. Without a local table this is 11.
        fixed = 11 + ColourTableSize(Byte(at + 9));
    } else if (intro == 0x21 && at + 1 < size) {
        switch (Byte(at + 1)) {
        case 0xFF: fixed = 14; break;
        case 0xFE: fixed = 2; break;
        case 0x01: fixed = 15; break;
        case 0xF9: fixed = 8; subBlocks = false; break;
        default: return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // The subtraction cannot wrap, because at is below size here.
    if (fixed > size - at)
        return std::nullopt;
    if (!subBlocks)
        return fixed;
    const auto rest = SubBlocksLength(at + fixed);
    if (!rest)
        return std::nullopt;
    return fixed + *rest;
}

std::optional<GifReader::FrameSpan> GifReader::NextFrame() const
{
    if (!m_bValid)
        return std::nullopt;
    const size_t size = static_cast<size_t>(m_data.size());
    auto isExtension = [&](size_t at, uint8_t label) {
        return at + 1 < size && Byte(at) == 0x21 && Byte(at + 1) == label;
    };
    auto skipNotes = [&](size_t at) -> std::optional<size_t> {
        // Application and comment extensions carry nothing a frame needs.
        while (isExtension(at, 0xFF) || isExtension(at, 0xFE)) {
            const auto n = BlockLength(at);
            if (!n)
                return std::nullopt;
            at += *n;
        }
        return at;
    };
    FrameSpan span;
    auto at = skipNotes(m_nOffset);
    if (!at)
        return std::nullopt;
    span.begin = *at;
    if (isExtension(*at, 0xF9)) {
        span.hasControl = true;
        span.control = *at;
        const auto n = BlockLength(*at);
        if (!n)
            return std::nullopt;
        // Notes ahead of the control extension stay outside the span, but those between it and the
        // image lie inside and are copied with the frame.
        at = skipNotes(*at + *n);
        if (!at)
            return std::nullopt;
    }
    if (*at >= size || !(Byte(*at) == 0x2C || isExtension(*at, 0x01)))
        return std::nullopt;
    const auto n = BlockLength(*at);
    if (!n)
        return std::nullopt;
    span.image = *at;
    span.end = *at + *n;
    return span;
}

bool GifReader::SkipFrameBlocks()
{
    const auto span = NextFrame();
    if (!span)
        return false;
    m_nOffset = span->end;
    return true;
}

std::optional<GifFrameBytes> GifReader::ExtractFrame()
{
    const auto span = NextFrame();
    if (!span)
        return std::nullopt;
    GifFrameBytes frame;
    if (span->hasControl) {
        // Bits 2 to 4 hold the disposal, so a packed byte of 0x09 gives 2. BlockLength has already
        // proved that all 8 bytes of the extension are there.
        frame.disposal = (Byte(span->control + 3) >> 2) & 0x07;
        frame.delay = static_cast<uint32_t>(Word(span->control + 4));
    }
    // A plain-text block has no image descriptor, so its offset and size stay 0.
    if (Byte(span->image) == 0x2C) {
        frame.left = Word(span->image + 1);
        frame.top = Word(span->image + 3);
        frame.width = Word(span->image + 5);
        frame.height = Word(span->image + 7);
    }
    frame.gif.reserve(static_cast<qsizetype>(m_nFirstBlock + (span->end - span->begin) + 1));
    frame.gif.append(m_data.constData(), static_cast<qsizetype>(m_nFirstBlock));
    frame.gif.append(m_data.constData() + span->begin, static_cast<qsizetype>(span->end - span->begin));
    frame.gif.append(char(0x3B));
    m_nOffset = span->end;
    return frame;
}

int GifReader::CountFrames()
{
    // Rewinds before and after, so a walk in progress loses its place and starts again at the
    // first frame.
    Rewind();
    int count = 0;
    while (SkipFrameBlocks())
        ++count;
    Rewind();
    return count;
}

uint32_t GifFrameWaitMs(uint32_t delay)
{
    // A delay of 4 gives 100 ms and 5 gives 50. The product wraps: 0xFFFFFFFF gives 4294967286 ms,
    // about 49 days.
    return delay < 5 ? 100u : static_cast<uint32_t>(delay * 10u);
}
