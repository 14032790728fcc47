#include "TextInputWindow.h"

#include "AppController.h"

TextInputWindow::TextInputWindow(platform::Rect contentRect, unsigned styleMask, int backing, bool defer)
    : platform::Window(contentRect, styleMask, backing, defer)
{
}

void TextInputWindow::resignKeyWindow()
{
    if (AppController* delegate = AppController::shared())
        delegate->textDidEndEditing();
}
