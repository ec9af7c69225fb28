// Up-down arrows that step the number in a buddy text box.
#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace quarvel::ui {

/**
 * A pair of arrows beside a free text box (its buddy). Before a step it reads the buddy's
 * number, raises OnChanging (which may refuse the step), then writes the new position into
 * the buddy. The range has no wrap-around; the up and down keys step it while it or its
 * buddy has the focus.
 */
class TUpDown : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int min READ min WRITE setMin)
    Q_PROPERTY(int max READ max WRITE setMax)
    Q_PROPERTY(int position READ position WRITE setPosition)
    Q_PROPERTY(int increment READ increment WRITE setIncrement)

public:
    explicit TUpDown(QWidget* parent = nullptr);

    /** The text box whose number the arrows step; it is watched for the arrow keys. */
    void setBuddy(QLineEdit* buddy);
    QLineEdit* buddy() const { return m_buddy; }

    int min() const { return m_min; }
    void setMin(int value) { m_min = value; }
    int max() const { return m_max; }
    void setMax(int value) { m_max = value; }
    int position() const { return m_position; }
    void setPosition(int value);
    int increment() const { return m_increment; }
    void setIncrement(int value) { m_increment = value; }

    /** One step up (+1) or down (-1), as a click on an arrow makes it. */
    void step(int direction);

    /**
     * Raised before a step: the handler may set allowChange to false. When it throws, the
     * step still takes place and the error goes on to the caller.
     */
    std::function<void(bool& allowChange, int newPosition)> OnChanging;

    QSize sizeHint() const override { return {17, 21}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncFromBuddy();

    QLineEdit* m_buddy = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_increment = 1;
    int m_pressed = 0; ///< the arrow held down: +1, -1 or 0
};

} // namespace quarvel::ui
