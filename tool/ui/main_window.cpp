/*
 * Builds the window from a table of components, keeps its layout on resize, and ties its widgets
 * to the selection model. A click on a format box goes into the model, and the model's callbacks
 * write ticks, list rows and status text back, so the widgets hold no selection of their own.
 * Components are kept by object name, and the resize code looks them up there. The order of
 * construction matters: the widgets must exist before the model and the commands are connected to
 * them.
 */
#include "main_window.h"

#include <algorithm>
#include <cstring>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "window_layout.h"
#include "window_placement.h"

namespace corvane {
namespace {

// The group boxes that hold the format boxes.
const char* const kFormatGroups[] = {"grp1", "grp2", "grp3"};

// Group boxes that widen with the window.
const char* const kWideningGroups[] = {"grp1", "grp2", "grp3", "grp5", "grp6"};

// A list box at the window's font draws its rows this high, which keeps
// neighbouring rows' glyphs and the first row and the frame apart.
constexpr int kListRowHeight = 13;

class ListRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is fixed; the width still comes from the row's text and style.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListRowHeight};
    }
};

// The screen holding the wanted position, or the primary one when the point lies on no screen.
// With no screen at all the result is an empty rectangle, which the caller must test for.
QRect availableScreenArea(const QPoint& wantedPosition)
{
    QScreen* screen = QGuiApplication::screenAt(wantedPosition);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

// The commands keep references to the log, prompt and clock members, so these must live as long as
// the commands do.
MainWindow::MainWindow(ReaderLibraries& libraries, MessageBoxes& messageBoxes, HostClock& clock,
                       QWidget* parent)
    : QWidget(parent),
      prompt_(messageBoxes),
      clock_(clock),
      commands_(libraries, commandLog_, prompt_, clock_)
{
    setObjectName("Form2");
    setWindowTitle(kWindowCaption);
    setWindowIcon(QIcon(QStringLiteral(":/corvane/corvane.svg")));
    const QRect laidOut(kWindowLeft, kWindowTop, kClientWidth, kClientHeight);
    const QRect available = availableScreenArea(laidOut.topLeft());
    // Only the position is adjusted, never the size. Qt holds back the resize event of a window
    // not yet shown, so resizeEvent finds the components already built.
    setGeometry(QRect(available.isEmpty() ? laidOut.topLeft() : placedOnScreen(laidOut, available),
                      laidOut.size()));
    buildComponents();
    connectModel();
    connectCommands();
}

// The title is built afresh from the fixed caption, so a second call replaces the earlier name
// instead of adding to it. An empty name leaves the title alone.
void MainWindow::nameConfiguredReader(const std::string& named)
{
    if (named.empty()) return;
    setWindowTitle(QString::fromLatin1(kWindowCaption) + QStringLiteral(" — ") + QString::fromStdString(named));
}

void MainWindow::buildComponents()
{
    for (const Component& c : windowComponents()) {
        // The lookup throws for an unknown name, so a parent's row must stand before its
        // children's in the table.
        QWidget* parent = c.parent ? components_.at(QString::fromLatin1(c.parent)) : this;
        const QString caption = QString::fromLatin1(c.caption);
        QWidget* widget = nullptr;
        switch (c.kind) {
        case ComponentKind::GroupBox: widget = new QGroupBox(caption, parent); break;
        case ComponentKind::CheckBox: widget = new QCheckBox(caption, parent); break;
        case ComponentKind::PushButton: widget = new QPushButton(caption, parent); break;
        case ComponentKind::RadioButton: widget = new QRadioButton(caption, parent); break;
        case ComponentKind::Label: {
            auto* label = new QLabel(caption, parent);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::red);
            if (QLatin1String(c.name) == QLatin1String("Label2")) {
                palette.setColor(QPalette::Window, Qt::red);
                // A label paints no background by default; without this the red Window colour
                // would not show.
                label->setAutoFillBackground(true);
            }
            label->setPalette(palette);
            widget = label;
            break;
        }
        case ComponentKind::Memo: {
            log_ = new QPlainTextEdit(parent);
            log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            // The layout sizes the log to its parent, which is why the table's geometry is not
            // applied to a Memo below.
            auto* fill = new QVBoxLayout(parent);
            fill->setContentsMargins(2, 2, 2, 2);
            fill->addWidget(log_);
            widget = log_;
            break;
        }
        case ComponentKind::Edit: widget = new QLineEdit(parent); break;
        case ComponentKind::ListBox:
            selectionList_ = new QListWidget(parent);
            // The list does not take ownership of a delegate set on it; making the list its parent
            // gets it deleted in time.
            selectionList_->setItemDelegate(new ListRowDelegate(selectionList_));
            selectionList_->setUniformItemSizes(true);
            widget = selectionList_;
            break;
        case ComponentKind::StatusBar: {
            auto* bar = new QStatusBar(parent);
            bar->setSizeGripEnabled(false);
            statusPanel_ = new QLabel(bar);
            statusPanel_->setObjectName("stat1_panel");
            bar->addWidget(statusPanel_, 1);
            widget = bar;
            break;
        }
        }
        widget->setObjectName(QString::fromLatin1(c.name));
        if (c.kind != ComponentKind::Memo)
            widget->setGeometry(c.left, c.top, c.width, c.height);
        widget->setVisible(c.shown);
        components_[widget->objectName()] = widget;
    }
    // A label is drawn beneath the controls beside it: rb14 covers Label2
    // and paints its whole box, as the window was laid out to look.
    auto* rb14 = component<QRadioButton>("rb14");
    rb14->setAutoFillBackground(true);
    // Stacking works only between siblings, so both widgets need the same parent.
    component<QLabel>("Label2")->stackUnder(rb14);
    component<QRadioButton>("rb13")->setChecked(true);
    component<QCheckBox>("chk1")->setChecked(true);
    // Position i here is the model's box i; the connections and the tick callback rely on that
    // match.
    for (size_t i = 0; i < model_.boxCount(); ++i)
        formatBoxes_.push_back(formatBoxWidget(model_.box(i)));
}

// The check box that shows a format box: the one in a format group
// captioned with the format's name.
QCheckBox* MainWindow::formatBoxWidget(const FormatBox& box) const
{
    // Only captions are compared, exactly and with case, and the first match wins. A format's
    // caption must therefore be unique across the three groups; check boxes elsewhere are left
    // out.
    const auto inFormatGroup = [](const Component& c) {
        return c.parent && std::any_of(std::begin(kFormatGroups), std::end(kFormatGroups),
                                       [&](const char* group) { return !std::strcmp(group, c.parent); });
    };
    for (const Component& c : windowComponents()) {
        if (c.kind == ComponentKind::CheckBox && inFormatGroup(c) && !std::strcmp(c.caption, box.caption))
            return component<QCheckBox>(c.name);
    }
    return nullptr;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Measured from the design width, and applied to the table's widths rather than the current
    // ones, so repeated resizes do not add up. A window 40 pixels wider than designed gives each
    // widening group its table width plus 40.
    const int widening = width() - kClientWidth;
    for (const Component& c : windowComponents()) {
        QWidget* widget = components_.at(QString::fromLatin1(c.name));
        for (const char* group : kWideningGroups)
            if (QLatin1String(group) == QLatin1String(c.name))
                widget->setGeometry(c.left, c.top, c.width + widening, c.height);
    }
    // "Info" keeps to the right edge over the full height above the status bar.
    if (QWidget* info = component<QGroupBox>("grp4"))
        info->setGeometry(width() - 286, 0, 286, height() - kStatusBarHeight);
    // The window is a plain QWidget, which does not place a status bar itself.
    if (QWidget* status = component<QStatusBar>("stat1"))
        status->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void MainWindow::connectModel()
{
    for (size_t i = 0; i < formatBoxes_.size(); ++i) {
        // The clicked signal comes from the user's action, not from setChecked, so ticks written
        // back by the model do not enter it again.
        connect(formatBoxes_[i], &QCheckBox::clicked, this,
                [this, i](bool ticked) { model_.setTicked(i, ticked); });
    }
    model_.onTickChanged = [this](size_t box, bool ticked) {
        // Silences toggled as well while the widget follows the model.
        QSignalBlocker quiet(formatBoxes_[box]);
        formatBoxes_[box]->setChecked(ticked);
    };
    model_.onSelectionChanged = [this] {
        // The whole list is rebuilt in the model's order, so a row number is also an index into
        // the selection.
        selectionList_->clear();
        for (const std::string& name : model_.selection())
            selectionList_->addItem(QString::fromStdString(name));
    };
    model_.onStatusChanged = [this] {
        statusPanel_->setText(QString::fromStdString(model_.statusText()));
    };
    // The row is passed as a number because the model's answer may clear the list, which deletes
    // the clicked item.
    connect(selectionList_, &QListWidget::itemDoubleClicked, this,
            [this] { model_.doubleClick(selectionList_->currentRow()); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        // Set before the call, so that a further close event, even one arriving during it, does
        // not close the reader twice.
        closed_ = true;
        commands_.close();
    }
    QWidget::closeEvent(event);
}

void MainWindow::waitProcessingMessages(int32_t milliseconds)
{
    // The qualified name is needed: the member function hides the free one. Buttons pressed during
    // the wait run their commands nested inside it.
    corvane::waitProcessingMessages(clock_, milliseconds);
}

}  // namespace corvane
