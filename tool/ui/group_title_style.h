// The window's look with every group box title wholly inside the window:
// a group laid out at the window's top edge ("ID Format" at -2, "Info" at
// 0) has its title and frame line drawn lower, its place and size kept.
#pragma once

#include <QProxyStyle>

namespace corvane {

class GroupTitleInsideStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl part, const QWidget* widget) const override;
};

}  // namespace corvane
