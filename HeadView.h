#pragma once

#include "ZubWindow.h"

#include "platform/View.h"

// FIXME: a placeholder face until the head's artwork, eyebrows and about
// button arrive: a plain rounded patch in the window's colour.
class HeadView : public platform::View, public NoteContentView {
public:
    explicit HeadView(platform::Rect frame);

    bool isFlipped() const override { return true; }
    void drawRect(platform::Rect dirty) override;
    void updateBgImage() override;
};
