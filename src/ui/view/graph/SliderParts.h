#pragma once
// The sliders and their captions that both graph panels put beside and under their graphs.
// Created and used on the GUI thread.

#include <QString>
#include <Qt>

class QLabel;
class QSlider;
class QWidget;

namespace ostrimo::ui::graph {

// A slider named by its control id; horizontal ones carry ticks below.
QSlider* MakeSlider(Qt::Orientation o, int min, int max, const char* id, QWidget* parent);

// A small centred caption whose mnemonic moves the focus to its slider.
QLabel* SliderCaption(const QString& text, QWidget* buddy, QWidget* parent);

}  // namespace ostrimo::ui::graph
