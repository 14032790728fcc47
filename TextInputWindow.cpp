#include "TextInputWindow.h"

#include "AppController.h"

TextInputWindow::TextInputWindow(platform::Rect contentRect)
    : platform::Window(contentRect)
{
}

void TextInputWindow::resignKeyWindow()
{
    if (AppController* delegate = AppController::shared())
        delegate->textDidEndEditing();
}
