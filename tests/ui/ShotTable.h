#pragma once
// Every window and message of the program with demo content: what tarvik-shots renders for review
// and what the layout check of the window tests runs over.

#include <functional>
#include <span>

class QWidget;

namespace tarvik {

struct TShot {
    const char* file;               // the picture's file name, without ".png"
    std::function<QWidget*()> make; // the window, filled with demo content, shown or not yet
};

std::span<const TShot> Shots();

} // namespace tarvik
