#pragma once
// The flat look of menus and tool buttons: a picture column 24 pixels wide in
// the button-face colour beside an item area tinted away from the text
// (lighter on light themes, darker on dark ones), and the highlighted item or
// hovered tool button drawn as such a tint of the highlight colour with a
// frame in the highlight colour. Every colour comes from the palette.

#include <QProxyStyle>

class FlatMenuStyle : public QProxyStyle {
public:
    FlatMenuStyle();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;

    static constexpr int IconColumn = 24;
};
