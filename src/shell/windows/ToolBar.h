#pragma once

#include <QWidget>

// The toolbar along the window's top edge: a strip in the button face
// colour with an etched line along its top. Its buttons sit at fixed places.
class ToolBar : public QWidget {
    Q_OBJECT

public:
    explicit ToolBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
