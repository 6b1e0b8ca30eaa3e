// The spin control: reading without clamping, the clamping setter and arrows,
// which keys typing accepts, and the clamp when the focus moves on to another
// control, but not to a menu or another window.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <limits>

#include "ui/SpinEdit.h"

class TSpinEditTest : public QObject {
    Q_OBJECT

    QWidget* Window = nullptr;
    TSpinEdit* Spin = nullptr;
    QLineEdit* Neighbour = nullptr;
    QMenuBar* MenuBar = nullptr;
    QMenu* FileMenu = nullptr;
    int Beeps = 0;

    void SetText(const QString& text)
    {
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Backspace);
        QTest::keyClicks(Spin, text);
        QCOMPARE(Spin->text(), text);
    }

private slots:
    void init()
    {
        Window = new QWidget;
        Spin = new TSpinEdit(Window);
        Spin->MinValue = 1;
        Spin->MaxValue = 10;
        Spin->SetValue(3);
        Spin->setLocale(QLocale::c());
        Spin->Beep = [this] { ++Beeps; };
        Neighbour = new QLineEdit(Window);
        Neighbour->move(0, 40);
        MenuBar = new QMenuBar(Window);
        MenuBar->move(0, 80);
        FileMenu = MenuBar->addMenu("&File");
        FileMenu->addAction("&Open");
        Beeps = 0;
        Window->show();
        QVERIFY(QTest::qWaitForWindowActive(Window));
        Spin->setFocus();
        QVERIFY(Spin->hasFocus());
    }
    void cleanup() { delete Window; }

    void valueReadsTextWithoutClamping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("in range") << "7" << 7;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("above range") << "15" << 15;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("lone minus") << "-" << 1;
        QTest::newRow("lone plus") << "+" << 1;
        QTest::newRow("decimal point") << "1.5" << 1;
        QTest::newRow("sign after digit") << "1-" << 1;
        QTest::newRow("largest int32") << "2147483647" << std::numeric_limits<int>::max();
        QTest::newRow("lowest int32") << "-2147483648" << std::numeric_limits<int>::min();
        QTest::newRow("beyond int32") << "2147483648" << 1;
        QTest::newRow("far beyond int32") << "99999999999999999999" << 1;
    }
    void valueReadsTextWithoutClamping()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        SetText(text);
        QCOMPARE(Spin->Value(), value);
        QCOMPARE(Spin->text(), text);
    }

    void setterClamps_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("below") << 0 << "1";
        QTest::newRow("lowest int") << std::numeric_limits<int>::min() << "1";
        QTest::newRow("inside") << 5 << "5";
        QTest::newRow("above") << 11 << "10";
    }
    void setterClamps()
    {
        QFETCH(int, value);
        QFETCH(QString, shown);
        Spin->SetValue(value);
        QCOMPARE(Spin->text(), shown);
    }

    void arrowsStepInsideRange_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");
        QTest::newRow("up from 3") << "3" << int(Qt::Key_Up) << "4" << 1;
        QTest::newRow("down from 3") << "3" << int(Qt::Key_Down) << "2" << 1;
        QTest::newRow("up at maximum") << "10" << int(Qt::Key_Up) << "10" << 0;
        QTest::newRow("down at minimum") << "1" << int(Qt::Key_Down) << "1" << 0;
        QTest::newRow("up from typed 15") << "15" << int(Qt::Key_Up) << "10" << 1;
        QTest::newRow("down from typed -5") << "-5" << int(Qt::Key_Down) << "1" << 1;
        QTest::newRow("up from empty reads 1") << "" << int(Qt::Key_Up) << "2" << 1;
    }
    void arrowsStepInsideRange()
    {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, after);
        QFETCH(int, changes);
        SetText(start);
        QSignalSpy changed(Spin, &TSpinEdit::Change);
        QTest::keyClick(Spin, Qt::Key(key));
        QCOMPARE(Spin->text(), after);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(Beeps, 0);
    }

    void arrowButtonsStepThroughTheSetter()
    {
        Spin->SetValue(10);
        Spin->stepBy(1);
        QCOMPARE(Spin->text(), "10");
        Spin->stepBy(-20);
        QCOMPARE(Spin->text(), "1");
    }

    void typingAcceptsOnlyNumberKeys_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        QTest::newRow("digits and signs") << QLocale::c() << "+-09"
                                          << "+-09" << 0;
        QTest::newRow("point in C locale") << QLocale::c() << "1.5"
                                           << "1.5" << 0;
        QTest::newRow("comma refused in C locale") << QLocale::c() << "1,5"
                                                   << "15" << 1;
        QTest::newRow("comma in German locale") << QLocale(QLocale::German) << "1,5"
                                                << "1,5" << 0;
        QTest::newRow("point refused in German locale") << QLocale(QLocale::German) << "1.5"
                                                        << "15" << 1;
        QTest::newRow("letters and blank") << QLocale::c() << "a1 e"
                                           << "1" << 3;
    }
    void typingAcceptsOnlyNumberKeys()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, beeps);
        Spin->setLocale(locale);
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Backspace);
        QTest::keyClicks(Spin, typed);
        QCOMPARE(Spin->text(), text);
        QCOMPARE(Beeps, beeps);
    }

    void enterIsRefusedWithABeep()
    {
        QSignalSpy changed(Spin, &TSpinEdit::Change);
        QTest::keyClick(Spin, Qt::Key_Return);
        QTest::keyClick(Spin, Qt::Key_Enter);
        QCOMPARE(Beeps, 2);
        QCOMPARE(Spin->text(), "3");
        QCOMPARE(changed.count(), 0);
    }

    void pastingIsNotFiltered()
    {
        Spin->selectAll();
        auto* edit = Spin->findChild<QLineEdit*>();
        QVERIFY(edit != nullptr);
        edit->insert("abc");  // what a paste does to the text
        QCOMPARE(Spin->text(), "abc");
        QCOMPARE(Spin->Value(), 1);
    }

    void leavingClampsOnlyIntegersOutOfRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");
        QTest::newRow("above") << "15"
                               << "10" << 1;
        QTest::newRow("zero") << "0"
                              << "1" << 1;
        QTest::newRow("negative") << "-1"
                                  << "1" << 1;
        QTest::newRow("inside") << "7"
                                << "7" << 0;
        QTest::newRow("empty stays") << ""
                                     << "" << 0;
        QTest::newRow("fraction stays") << "12.5"
                                        << "12.5" << 0;
    }
    void leavingClampsOnlyIntegersOutOfRange()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, changes);
        SetText(typed);
        QSignalSpy changed(Spin, &TSpinEdit::Change);
        QTest::keyClick(Spin, Qt::Key_Tab);
        QVERIFY(Neighbour->hasFocus());
        QCOMPARE(Spin->text(), after);
        QCOMPARE(changed.count(), changes);
    }

    // Ways the keys leave the control for a moment without another control of
    // the window taking them, each as Qt really delivers it: the menu bar's
    // accelerator and Alt alone hand the keys to the menu bar, a click opens a
    // popup, and a dialog or another window takes the window's activation.
    void menusAndOtherWindowsKeepTypedText_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("menu accelerator") << "Alt+F";
        QTest::newRow("Alt alone") << "Alt";
        QTest::newRow("click on the menu bar") << "click";
        QTest::newRow("modal dialog") << "dialog";
        QTest::newRow("another window") << "window";
    }
    void menusAndOtherWindowsKeepTypedText()
    {
        QFETCH(QString, way);
        SetText("15");
        QSignalSpy changed(Spin, &TSpinEdit::Change);
        const QPoint onFile = MenuBar->actionGeometry(FileMenu->menuAction()).center();
        QWidget other;
        bool dialogSawTypedText = false;
        if (way == "Alt+F") {
            QTest::keyClick(Spin, Qt::Key_F, Qt::AltModifier);
            QCOMPARE(QApplication::activePopupWidget(), FileMenu);
            QCOMPARE(QApplication::focusWidget(), MenuBar);
        } else if (way == "Alt") {
            QTest::keyClick(Spin, Qt::Key_Alt);
            QCOMPARE(QApplication::focusWidget(), MenuBar);
        } else if (way == "click") {
            QTest::mouseClick(MenuBar, Qt::LeftButton, Qt::NoModifier, onFile);
            QCOMPARE(QApplication::activePopupWidget(), FileMenu);
        } else if (way == "dialog") {
            QDialog dialog(Window);
            // Look once the dialog has become the active window.
            QTimer look;
            connect(&look, &QTimer::timeout, &dialog, [&] {
                if (QApplication::activeWindow() == &dialog) {
                    dialogSawTypedText = Spin->text() == "15";
                    dialog.reject();
                }
            });
            look.start(5);
            QTimer::singleShot(5000, &dialog, &QDialog::reject);
            dialog.exec();
            QVERIFY(dialogSawTypedText);
            Window->activateWindow();
        } else {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QCOMPARE(Spin->text(), "15");
            Window->activateWindow();
        }
        QCOMPARE(Spin->text(), "15");
        // Escape closes an open menu and then gives the keys back.
        for (int i = 0; i < 2 && QApplication::focusWidget() != Spin; ++i) {
            QWidget* keys = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : MenuBar;
            QTest::keyClick(keys, Qt::Key_Escape);
        }
        QTRY_COMPARE(QApplication::focusWidget(), Spin);
        QCOMPARE(Spin->text(), "15");
        QCOMPARE(changed.count(), 0);

        // A move to another control still clamps.
        QTest::keyClick(Spin, Qt::Key_Tab);
        QCOMPARE(Spin->text(), "10");
        QCOMPARE(changed.count(), 1);
    }

    void clickOnAnotherControlWhileTheMenuBarHasTheKeysClamps()
    {
        SetText("-4");
        QTest::keyClick(Spin, Qt::Key_Alt);
        QCOMPARE(QApplication::focusWidget(), MenuBar);
        QTest::mouseClick(Neighbour, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), Neighbour);
        QCOMPARE(Spin->text(), "1");
    }
};

QTEST_MAIN(TSpinEditTest)
#include "tst_spinedit.moc"
