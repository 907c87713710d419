#pragma once

// What the tests know of the main window's layout and of the window font,
// read from tests/support/main_window.json, which the end-to-end harness
// reads too.

#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <stdexcept>
#include <vector>

namespace mainlayout {

// One control of the toolbar, left to right: a button with its caption, a
// separator, or a colour swatch with its colour.
struct Control {
    QString name; // the member and object name
    int x;
    int width;
    QString caption; // buttons only
    QColor color;    // swatches only
};

struct Facts {
    int toolBarHeight;
    int buttonHeight;
    std::vector<Control> controls;
    QString fontFamily;
    int fontPixels;
};

inline const Facts& facts()
{
    static const Facts read = [] {
        QFile file(QStringLiteral(ZUNPAKO_TEST_SUPPORT_DIR "/main_window.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read main_window.json");
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        Facts f{json["toolbar_height"].toInt(),
                json["button_height"].toInt(),
                {},
                json["window_font"].toString(),
                json["window_font_pixels"].toInt()};
        for (const QJsonValue& b : json["buttons"].toArray()) {
            const QJsonArray row = b.toArray();
            f.controls.push_back(
                {row[0].toString(), row[2].toInt(), json["button_width"].toInt(), row[1].toString(), {}});
        }
        for (const QJsonValue& s : json["separators"].toArray()) {
            const QJsonArray row = s.toArray();
            f.controls.push_back({row[0].toString(), row[1].toInt(), json["separator_width"].toInt(), {}, {}});
        }
        for (const QJsonValue& s : json["swatches"].toArray()) {
            const QJsonArray row = s.toArray();
            const QJsonArray rgb = row[3].toArray();
            f.controls.push_back({row[0].toString(),
                                  row[2].toInt(),
                                  json["swatch_width"].toInt(),
                                  {},
                                  QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt())});
        }
        if (f.toolBarHeight <= 0 || f.controls.size() != 16 || f.fontFamily.isEmpty())
            throw std::runtime_error("main_window.json lacks what the tests read");
        return f;
    }();
    return read;
}

} // namespace mainlayout
