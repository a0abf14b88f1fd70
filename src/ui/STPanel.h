#pragma once
// TSTPanel: the shaped panel of the styled controls. A container whose look comes from its role
// in the program's style sheet and which can show a caption (a title strip, a group heading, a
// tool bar's name). Children are laid out by the window as with any QFrame.

#include <QColor>
#include <QFrame>
#include <QString>

namespace tarvik {

class TSTPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    // Roles known to the style sheet: the look of the panel.
    enum class TRole {
        Body,    // light window body
        Toolbar, // dark strip (tool bars, button strips): colour 33,33,33, white bold text
        Message, // message area: colour 30,136,229, white bold text
        Heading, // group heading or title strip in the message colour
        Group,   // light body with a thin rounded border
    };

    explicit TSTPanel(const QString& objectName, TRole role = TRole::Body, QWidget* parent = nullptr);

    TRole role() const { return FRole; }
    void setRole(TRole role);

    // The caption is drawn over the panel's background, behind its children, centred unless
    // setCaptionAlignment says otherwise. An empty caption draws nothing.
    QString caption() const { return FCaption; }
    void setCaption(const QString& caption);
    void setCaptionAlignment(Qt::Alignment alignment);

    // Fills the panel with a colour of its own, over the role's colour (the dialog style).
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TRole FRole;
    QString FCaption;
    Qt::Alignment FCaptionAlignment = Qt::AlignCenter;
    QColor FColor;
};

} // namespace tarvik
