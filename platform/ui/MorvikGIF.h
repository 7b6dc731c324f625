#pragma once
// A static picture control. An animated GIF is cut into its frames (GifReader), each frame
// decoded by Qt's image reader, and the frames are composed by the control itself into a
// picture of the GIF's screen size, following offsets, delays and disposal methods, on a
// thread of its own. Any other picture (one-frame GIF, JPEG, bitmap) is drawn once.

#include "platform/win/WindowMessages.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct GifFrame
{
    QImage picture; // the decoded single-frame GIF
    int width = 0, height = 0;
    int left = 0, top = 0;
    uint32_t delay = 0;
    uint32_t disposal = 0;
};

class CMorvikGIF : public CWndT<QWidget>
{
public:
    explicit CMorvikGIF(QWidget* parent = nullptr);
    ~CMorvikGIF() override;

    // Loads the program's picture resource ":/<type>/<name>" (e.g. 381, "gif").
    BOOL LoadFromResource(const QString& name, const QString& type);
    // Loads a picture from bytes; TRUE when a picture is ready to draw.
    BOOL LoadFromMemory(const QByteArray& data);
    // Starts the animation (FALSE) or renders the single picture (TRUE when rendered).
    BOOL Draw();
    void StopAnimation();
    void Clear();

    bool IsGif() const { return m_bIsGif; }
    bool IsPlaying() const { return m_bPlaying; }
    const std::vector<GifFrame>& Frames() const { return m_frames; }
    QSize PictureSize() const { return {m_nWidth, m_nHeight}; }
    // A copy of the memory picture as it is now.
    QImage Snapshot() const;
    // The index of the frame being shown.
    size_t CurrentFrame() const { return m_nCurrentFrame; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool PrepareMemoryPicture(int width, int height);
    void ThreadMain();
    void ApplyDisposal(const GifFrame& frame);
    void Invalidate();

    int m_nWidth = 0, m_nHeight = 0;
    QColor m_background = QColor(255, 255, 255);
    std::atomic<size_t> m_nCurrentFrame{0};
    mutable std::mutex m_lock; // guards the memory picture
    QImage m_memory;
    QImage m_previous; // the area under a frame with disposal 3
    bool m_bHasPrevious = false;
    QImage m_single;
    std::vector<GifFrame> m_frames;
    bool m_bIsGif = false;
    bool m_bReady = false;
    std::atomic<bool> m_bPlaying{false};
    std::thread m_thread;
    std::mutex m_stopLock;
    std::condition_variable m_stopEvent;
    bool m_bStopRequested = false; // under m_stopLock
};
