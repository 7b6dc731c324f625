/*
 * Decodes a picture and shows it from one composed image, m_memory, which paintEvent copies to the
 * widget. Loading clears the old state, fills m_single or m_frames and then prepares m_memory;
 * Draw paints the single picture once or starts a thread that composes the frames in a loop. The
 * thread reads m_frames without a lock, so the frames may change only after StopAnimation has
 * joined it. m_lock guards the composed picture and m_stopLock the stop flag; the two are never
 * held together.
 */
#include "platform/ui/MorvikGIF.h"

#include "platform/ui/GifReader.h"

#include <QFile>
#include <QPainter>
#include <QPalette>

#include <chrono>

static void InitPictureResources()
{
    Q_INIT_RESOURCE(pictures);
}

CMorvikGIF::CMorvikGIF(QWidget* parent) : CWndT<QWidget>(parent)
{
    // Qt then skips erasing the background before a paint, so one frame replaces another without a
    // flash.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMorvikGIF::~CMorvikGIF()
{
    // The thread must be gone before the window and the frames are.
    Clear();
}

BOOL CMorvikGIF::LoadFromResource(const QString& name, const QString& type)
{
    InitPictureResources();
    QFile file(QStringLiteral(":/%1/%2").arg(type, name));
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;
    return LoadFromMemory(file.readAll());
}

BOOL CMorvikGIF::LoadFromMemory(const QByteArray& data)
{
    Clear();
    GifReader reader(data);
    // Data without the GIF signature is left to Qt's format detection and becomes a single picture
    // of its own size.
    if (!data.startsWith("GIF")) {
        m_single = QImage::fromData(data);
        if (m_single.isNull())
            return FALSE;
        return PrepareMemoryPicture(m_single.width(), m_single.height()) ? TRUE : FALSE;
    }
    if (!reader.IsGif())
        return FALSE;
    m_bIsGif = true;
    m_nWidth = reader.ScreenWidth();
    m_nHeight = reader.ScreenHeight();
    const int count = reader.CountFrames();
    if (count == 0)
        return FALSE;
    if (count == 1) {
        m_single = QImage::fromData(data, "GIF");
        if (m_single.isNull())
            return FALSE;
    } else {
        while (auto cut = reader.ExtractFrame()) {
            QImage picture = QImage::fromData(cut->gif, "GIF");
            if (picture.isNull())
                continue; // a frame that does not decode is left out
            // Qt's reader places the frame on the whole screen; keep the frame's own area.
            const QRect area(cut->left, cut->top, cut->width, cut->height);
            // A 20 x 10 frame at (5, 5) of a 100 x 50 screen decodes as 100 x 50 and is cut back
            // to 20 x 10. An area that reaches beyond the decoded picture is not cut.
            if (picture.size() != area.size() && picture.rect().contains(area))
                picture = picture.copy(area);
            m_frames.push_back(GifFrame{std::move(picture), cut->width, cut->height, cut->left, cut->top,
                                        cut->delay, cut->disposal});
        }
        if (m_frames.empty())
            return FALSE;
    }
    return PrepareMemoryPicture(m_nWidth, m_nHeight) ? TRUE : FALSE;
}

bool CMorvikGIF::PrepareMemoryPicture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    QImage memory(width, height, QImage::Format_ARGB32_Premultiplied);
    if (memory.isNull())
        return false;
    m_nWidth = width;
    m_nHeight = height;
    resize(width, height);
    m_background = palette().color(QPalette::Button);
    memory.fill(palette().color(QPalette::Window));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_memory = std::move(memory);
    }
    m_bReady = true;
    return true;
}

BOOL CMorvikGIF::Draw()
{
    if (!m_bReady)
        return FALSE;
    if (m_bIsGif && m_frames.size() >= 2) {
        // Assigning to a std::thread that is still joinable ends the program, so a repeated Draw
        // leaves the running thread alone.
        if (!m_thread.joinable())
            m_thread = std::thread([this]() { ThreadMain(); });
        return FALSE;
    }
    if (m_single.isNull())
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        QPainter painter(&m_memory);
        painter.drawImage(QRect(0, 0, m_nWidth, m_nHeight), m_single);
    }
    Invalidate();
    return TRUE;
}

void CMorvikGIF::Invalidate()
{
    // From the animation thread too: the repaint is queued to the control's thread.
    QMetaObject::invokeMethod(this, [this]() { update(); }, Qt::QueuedConnection);
}

// Undoes a frame after its delay, before the next one is drawn: 2 fills its area with the
// background, 3 puts back the pixels saved before it was drawn, and other values leave the frame
// in place. Source mode overwrites the old pixels, alpha included, instead of blending with them.
void CMorvikGIF::ApplyDisposal(const GifFrame& frame)
{
    const QRect area(frame.left, frame.top, frame.width, frame.height);
    std::lock_guard<std::mutex> guard(m_lock);
    if (frame.disposal == 2) {
        QPainter painter(&m_memory);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, m_background);
    } else if (m_bHasPrevious && frame.disposal == 3) {
        QPainter painter(&m_memory);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(area.topLeft(), m_previous);
        m_previous = QImage();
        m_bHasPrevious = false;
    }
}

void CMorvikGIF::ThreadMain()
{
    m_bPlaying = true;
    auto stopRequested = [this]() {
        std::lock_guard<std::mutex> guard(m_stopLock);
        return m_bStopRequested;
    };
    size_t index = m_nCurrentFrame;
    // After a stop the interrupted frame is still in the picture, because the loop ends before
    // disposing of it. It is disposed of here, and then the loop draws it again.
    ApplyDisposal(m_frames[index]);
    while (!stopRequested()) {
        const GifFrame& frame = m_frames[index];
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (frame.disposal == 3) {
                // The area has to be saved before the frame is painted over it; ApplyDisposal uses
                // the copy once and drops it.
                m_previous = m_memory.copy(frame.left, frame.top, frame.width, frame.height);
                m_bHasPrevious = true;
            }
            QPainter painter(&m_memory);
            painter.drawImage(QRect(frame.left, frame.top, frame.width, frame.height), frame.picture);
        }
        Invalidate();
        {
            std::unique_lock<std::mutex> wait(m_stopLock);
            // The predicate is tested before waiting, so a stop requested during the drawing is
            // not missed, and a spurious wake-up does not shorten the frame's delay.
            m_stopEvent.wait_for(wait, std::chrono::milliseconds(GifFrameWaitMs(frame.delay)),
                                 [this]() { return m_bStopRequested; });
            if (m_bStopRequested)
                break;
        }
        ApplyDisposal(frame);
        // With three frames the index runs 0, 1, 2 and back to 0, and each new round starts on a
        // plain background so that nothing of the last round shows through.
        if (++index >= m_frames.size()) {
            index = 0;
            std::lock_guard<std::mutex> guard(m_lock);
            m_memory.fill(m_background);
        }
        m_nCurrentFrame = index;
    }
    m_bPlaying = false;
}

void CMorvikGIF::StopAnimation()
{
    m_bPlaying = false;
    {
        std::lock_guard<std::mutex> guard(m_stopLock);
        m_bStopRequested = true;
    }
    m_stopEvent.notify_all();
    // The thread waits only on the stop event, so it ends within one frame's drawing; it is
    // joined, never abandoned, so the frames and the picture outlive it.
    if (m_thread.joinable())
        m_thread.join();
    // With the thread gone the flag is lowered again; otherwise the next Draw would start a thread
    // that ends at once.
    std::lock_guard<std::mutex> guard(m_stopLock);
    m_bStopRequested = false;
}

void CMorvikGIF::Clear()
{
    StopAnimation();
    m_single = QImage();
    m_frames.clear();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_memory = QImage();
        m_previous = QImage();
        m_bHasPrevious = false;
    }
    m_bIsGif = false;
    m_bReady = false;
    m_background = QColor(255, 255, 255);
    m_nCurrentFrame = 0;
    m_nWidth = m_nHeight = 0;
}

QImage CMorvikGIF::Snapshot() const
{
    // The deep copy is made under the lock, so the caller gets a whole picture that later frames
    // do not change.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_memory.copy();
}

void CMorvikGIF::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_memory.isNull())
        painter.drawImage(QPoint(0, 0), m_memory);
}
