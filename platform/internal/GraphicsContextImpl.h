#pragma once

// Inside of a GraphicsContext: a QPainter and the drawing state Qt does not
// keep for us. Backends that paint views straight onto a device make one of
// these over their own painter.

#include "platform/internal/BackendOnly.h"
#include "platform/Graphics.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <vector>

namespace platform {

struct GraphicsContext::Impl {
    // Null when the target cannot be painted on (an empty image): every
    // operation then does nothing.
    QPainter* painter = nullptr;

    struct State {
        bool flipped = false;
        QColor fill = Qt::black;
        QColor stroke = Qt::black;
        float lineWidth = 1;
    };
    State state;
    std::vector<State> saved;
    // In device coordinates, so that later transforms do not move it.
    QPainterPath path;
};

// A context over `painter`, whose current transform becomes user space.
std::unique_ptr<GraphicsContext> makeGraphicsContext(QPainter* painter);

// The stack behind GraphicsContext::currentContext(): the top is current.
void pushCurrentContext(GraphicsContext*);
void popCurrentContext(GraphicsContext*);

}
