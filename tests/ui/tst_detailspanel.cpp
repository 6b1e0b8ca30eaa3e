// The "Details" group on its own: what each state of its controls chooses,
// which controls apply to which rule, and how the typed q and the Wiener
// wavelet read.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <optional>

#include "ui/DetailsPanel.h"
#include "workflow/DetailChoiceText.h"

namespace {

// Every field of a choice, so that a comparison names the one that differs.
QString Described(const std::optional<TDetailChoice>& choice)
{
    if (!choice)
        return "no choice";
    QString levels;
    for (const bool kept : choice->KeptLevels)
        levels += kept ? '1' : '0';
    return QString("kept %1 [%2] kind %3 rule %4 value %5 shifts %6 noise %7 q %8 wiener %9 %10")
        .arg(static_cast<int>(choice->Kept))
        .arg(levels)
        .arg(static_cast<int>(choice->Threshold))
        .arg(QString::fromStdString(RuleName(choice->Rule)))
        .arg(choice->Value)
        .arg(choice->Shifts)
        .arg(static_cast<int>(choice->Noise))
        .arg(choice->FdrQ)
        .arg(FamilyWord(choice->WienerFamily))
        .arg(choice->WienerOrder);
}

bool IsPink(const QLineEdit* field)
{
    return field->styleSheet().contains("#ffe0e0");
}

}  // namespace

class TDetailsPanelTest : public QObject {
    Q_OBJECT

    TDetailsPanel* Panel = nullptr;

    template <typename T>
    T* Find(const char* name) const
    {
        T* control = Panel->findChild<T*>(name);
        if (control == nullptr)
            qFatal("no control %s", name);
        return control;
    }
    QComboBox* Kind() const { return Find<QComboBox>("ThresholdKind"); }
    QComboBox* Rule() const { return Find<QComboBox>("ThresholdRule"); }
    QCheckBox* Noise() const { return Find<QCheckBox>("NoiseEachLevel"); }
    QLineEdit* FdrQ() const { return Find<QLineEdit>("FdrQ"); }
    QComboBox* WienerFamily() const { return Find<QComboBox>("WienerFamily"); }
    QSpinBox* WienerOrder() const { return Find<QSpinBox>("WienerOrder"); }
    void KeepAll() const { Find<QRadioButton>("KeepAll")->setChecked(true); }
    void ChooseRule(TThresholdRule rule) const { Rule()->setCurrentIndex(static_cast<int>(rule)); }
    void Type(QLineEdit* field, const QString& text) const
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

private slots:
    void init() { Panel = new TDetailsPanel; }
    void cleanup() { delete Panel; }

    // Untouched, the group chooses what Synthesize always did: every detail
    // dropped, with none of the new choices in it, and only the kept details
    // to choose.
    void untouchedPanelChoosesTheApproximationAlone()
    {
        QCOMPARE(Described(Panel->Choice()), Described(TDetailChoice()));
        QVERIFY(Panel->ChoiceFault().empty());
        for (QWidget* control :
             std::initializer_list<QWidget*>{Kind(), Rule(), Noise(), FdrQ(), WienerFamily(), WienerOrder()})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QCOMPARE(FdrQ()->text(), "0.05");
        QVERIFY(!IsPink(FdrQ()));
        QCOMPARE(WienerFamily()->currentText(), "sym");
        QCOMPARE(WienerOrder()->value(), 8);

        // Details kept: the rule can be chosen before a kind, and the
        // choice is still that of no threshold.
        KeepAll();
        QVERIFY(Rule()->isEnabled() && Kind()->isEnabled());
        TDetailChoice all;
        all.Kept = TKeptDetails::All;
        QCOMPARE(Described(Panel->Choice()), Described(all));
        QVERIFY(!Panel->Choice()->Denoises());
        QVERIFY(!Noise()->isEnabled());
    }

    // The rules in the workflow's order, each by its name; a rule of its own
    // shrinkage greys the kind and denoises with Threshold Off, whatever
    // the greyed kind still shows.
    void choiceForEachRule_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("ownShrinkage");
        for (int rule = 0; rule <= static_cast<int>(TThresholdRule::Wiener); ++rule) {
            const auto named = static_cast<TThresholdRule>(rule);
            QTest::newRow(RuleName(named).c_str()) << rule << HasOwnShrinkage(named);
        }
    }
    void choiceForEachRule()
    {
        QFETCH(int, rule);
        QFETCH(bool, ownShrinkage);
        QCOMPARE(Rule()->count(), static_cast<int>(TThresholdRule::Wiener) + 1);
        QCOMPARE(Rule()->itemText(rule), QString::fromStdString(RuleName(static_cast<TThresholdRule>(rule))));
        Find<QLineEdit>("ThresholdValue")->setText("0.25");
        KeepAll();
        Kind()->setCurrentIndex(static_cast<int>(TThresholdKind::Soft));
        Rule()->setCurrentIndex(rule);
        QCOMPARE(Kind()->isEnabled(), !ownShrinkage);
        const std::optional<TDetailChoice> choice = Panel->Choice();
        QVERIFY(choice);
        QCOMPARE(static_cast<int>(choice->Rule), rule);
        QCOMPARE(choice->Threshold, ownShrinkage ? TThresholdKind::Off : TThresholdKind::Soft);
        QVERIFY(choice->Denoises());
        QCOMPARE(choice->Value, rule == static_cast<int>(TThresholdRule::Value) ? 0.25 : 0.0);

        // With no kind, only a rule of its own shrinkage still denoises.
        Kind()->setCurrentIndex(static_cast<int>(TThresholdKind::Off));
        QCOMPARE(Panel->Choice()->Denoises(), ownShrinkage);
        // Back to a threshold rule, the kind the user left is there again.
        Kind()->setCurrentIndex(static_cast<int>(TThresholdKind::Hard));
        ChooseRule(TThresholdRule::Universal);
        QVERIFY(Kind()->isEnabled());
        QCOMPARE(Panel->Choice()->Threshold, TThresholdKind::Hard);
    }

    // None checked: the rule is out of reach, whatever it shows; a kind
    // chosen then still keeps All, as it always did.
    void keptNoneLeavesEveryRuleOut()
    {
        KeepAll();
        ChooseRule(TThresholdRule::Wiener);
        Find<QRadioButton>("KeepNone")->setChecked(true);
        QVERIFY(!Rule()->isEnabled() && !Kind()->isEnabled());
        QCOMPARE(Described(Panel->Choice()), Described(TDetailChoice()));
        for (QWidget* control : std::initializer_list<QWidget*>{Noise(), WienerFamily(), WienerOrder()})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));

        Kind()->setCurrentIndex(static_cast<int>(TThresholdKind::Hard));
        QVERIFY(Find<QRadioButton>("KeepAll")->isChecked());
        QCOMPARE(Panel->Choice()->Rule, TThresholdRule::Wiener);
        QCOMPARE(Panel->Choice()->Threshold, TThresholdKind::Off);
    }

    // The noise box applies while the rule estimates noise: every rule but
    // Value, and only while it denoises. A tick it does not apply to
    // changes nothing.
    void noiseEachLevelAppliesWhileTheRuleEstimatesNoise_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("applies");
        const int off = static_cast<int>(TThresholdKind::Off);
        const int hard = static_cast<int>(TThresholdKind::Hard);
        QTest::newRow("nothing kept") << false << off << 0 << false;
        QTest::newRow("kept, no threshold") << true << off << static_cast<int>(TThresholdRule::Sure) << false;
        QTest::newRow("Universal, hard") << true << hard << static_cast<int>(TThresholdRule::Universal) << true;
        QTest::newRow("Value, hard") << true << hard << static_cast<int>(TThresholdRule::Value) << false;
        QTest::newRow("FDR, hard") << true << hard << static_cast<int>(TThresholdRule::Fdr) << true;
        QTest::newRow("BlockJS, no kind") << true << off << static_cast<int>(TThresholdRule::BlockJs) << true;
        QTest::newRow("Wiener, no kind") << true << off << static_cast<int>(TThresholdRule::Wiener) << true;
    }
    void noiseEachLevelAppliesWhileTheRuleEstimatesNoise()
    {
        QFETCH(bool, kept);
        QFETCH(int, kind);
        QFETCH(int, rule);
        QFETCH(bool, applies);
        Find<QLineEdit>("ThresholdValue")->setText("1");
        Noise()->setChecked(true);
        if (kept)
            KeepAll();
        Kind()->setCurrentIndex(kind);
        Rule()->setCurrentIndex(rule);
        QCOMPARE(Noise()->isEnabled(), applies);
        QCOMPARE(Panel->Choice()->Noise, applies ? TNoiseEstimate::EachLevel : TNoiseEstimate::Finest);
        Noise()->setChecked(false);
        QCOMPARE(Panel->Choice()->Noise, TNoiseEstimate::Finest);
    }

    // q reads as a threshold value does, below 1: pink and no choice while
    // it does not, and the fault says why.
    void fdrQReadsAsARateBetweenZeroAndOne_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("q");  // 0: no choice
        QTest::newRow("default") << "0.05" << 0.05;
        QTest::newRow("blanks and plus") << " +0.2\t" << 0.2;
        QTest::newRow("exponent") << "1e-3" << 1e-3;
        QTest::newRow("just below 1") << "0.999" << 0.999;
        QTest::newRow("1") << "1" << 0.0;
        QTest::newRow("above 1") << "5" << 0.0;
        QTest::newRow("0") << "0" << 0.0;
        QTest::newRow("negative") << "-0.05" << 0.0;
        QTest::newRow("decimal comma") << "0,05" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("text") << "q" << 0.0;
    }
    void fdrQReadsAsARateBetweenZeroAndOne()
    {
        QFETCH(QString, text);
        QFETCH(double, q);
        KeepAll();
        Kind()->setCurrentIndex(static_cast<int>(TThresholdKind::Hard));
        ChooseRule(TThresholdRule::Fdr);
        QVERIFY(FdrQ()->isEnabled());
        Type(FdrQ(), text);
        QCOMPARE(IsPink(FdrQ()), q == 0);
        if (q == 0) {
            QVERIFY(!Panel->Choice());
            QCOMPARE(Panel->ChoiceFault(), "The FDR q must be a number between 0 and 1");
        } else {
            QCOMPARE(Panel->Choice()->FdrQ, q);
            QVERIFY(Panel->ChoiceFault().empty());
        }
        // Where FDR does not apply, the field neither blocks nor colours.
        ChooseRule(TThresholdRule::Sure);
        QVERIFY(!FdrQ()->isEnabled() && !IsPink(FdrQ()));
        QCOMPARE(Panel->Choice()->FdrQ, TDetailChoice().FdrQ);
        ChooseRule(TThresholdRule::Fdr);
        Kind()->setCurrentIndex(static_cast<int>(TThresholdKind::Off));
        QVERIFY(!FdrQ()->isEnabled() && Panel->Choice());
    }

    // A bad threshold value is named first, as the field the user sees.
    void choiceFaultNamesTheValueOfTheValueRule()
    {
        KeepAll();
        Kind()->setCurrentIndex(static_cast<int>(TThresholdKind::Hard));
        ChooseRule(TThresholdRule::Value);
        QVERIFY(!Panel->Choice());
        QCOMPARE(Panel->ChoiceFault(), "The threshold value must be a positive number");
    }

    // The second wavelet's orders are its family's; an order the family has
    // not is brought to the nearest it has. Only Wiener reads them.
    void wienerOrderFollowsItsFamily()
    {
        KeepAll();
        ChooseRule(TThresholdRule::Wiener);
        QVERIFY(WienerFamily()->isEnabled() && WienerOrder()->isEnabled());
        QCOMPARE(WienerFamily()->count(), 3);
        const struct {
            TWaveletFamily Family;
            int Order;  // shown after the family is chosen
        } steps[] = {
            {TWaveletFamily::Symlet, 8},
            {TWaveletFamily::Coiflet, 5},
            {TWaveletFamily::Daubechies, 5},
            {TWaveletFamily::Symlet, 5},
        };
        for (const auto& step : steps) {
            WienerFamily()->setCurrentText(FamilyWord(step.Family));
            const TOrderRange range = OrderRange(step.Family);
            QCOMPARE(WienerOrder()->minimum(), range.Min);
            QCOMPARE(WienerOrder()->maximum(), range.Max);
            QCOMPARE(WienerOrder()->value(), step.Order);
            QCOMPARE(Panel->Choice()->WienerFamily, step.Family);
            QCOMPARE(Panel->Choice()->WienerOrder, step.Order);
        }
        WienerOrder()->setValue(1);
        QCOMPARE(WienerOrder()->value(), 2);  // no sym1
        WienerFamily()->setCurrentText("db");
        WienerOrder()->setValue(1);
        QCOMPARE(Panel->Choice()->WienerOrder, 1);

        // Another rule leaves the choice's second wavelet as it was.
        ChooseRule(TThresholdRule::NeighCoeff);
        QVERIFY(!WienerFamily()->isEnabled());
        QCOMPARE(Panel->Choice()->WienerFamily, TDetailChoice().WienerFamily);
        QCOMPARE(Panel->Choice()->WienerOrder, TDetailChoice().WienerOrder);
    }

    // The wheel over the new boxes scrolls the controls unless the user
    // works in the box, as over the others.
    void wheelChangesTheWienerBoxesOnlyWithFocus()
    {
        KeepAll();
        ChooseRule(TThresholdRule::Wiener);
        Panel->show();
        Panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Panel));
        const auto wheelOver = [](QWidget* box) {
            QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        };
        for (QWidget* box : std::initializer_list<QWidget*>{WienerFamily(), WienerOrder()}) {
            Find<QCheckBox>("AllShifts")->setFocus();
            wheelOver(box);
            QCOMPARE(WienerFamily()->currentText(), "sym");
            QCOMPARE(WienerOrder()->value(), 8);
        }
        WienerOrder()->setFocus();
        wheelOver(WienerOrder());
        QCOMPARE(WienerOrder()->value(), 7);
    }
};

QTEST_MAIN(TDetailsPanelTest)
#include "tst_detailspanel.moc"
