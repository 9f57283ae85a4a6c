#include "File_Veskaroon/Ponds/Chat/ChatCards.h"

#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "VeskGraph/PondStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

QPushButton *chatCardButton(const QString &text, const BrandFill &fill, QWidget *parent)
{
    // Names of things, ponds and models go on these buttons: an "&" is shown, not a shortcut mark.
    return new CartoonButton(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")), {fill, false}, parent);
}

// A row that gives `widget` the column's width up to its maximum, centred. (A widget added with a
// centring alignment gets only its own size hint, which for a wrapping label is a narrow guess.)
QHBoxLayout *centred(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(widget, 100);
    row->addStretch(1);
    return row;
}

} // namespace

// ---- welcome ------------------------------------------------------------------------------------

ChatWelcome::ChatWelcome(PondsModel *ponds, PondInfo pond, std::function<void(const QString &)> ask, QWidget *parent)
    : QWidget(parent), m_ponds(ponds), m_pond(std::move(pond)), m_ask(std::move(ask))
{
    setObjectName(QStringLiteral("chatWelcome"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(14);

    auto *mascot = new PeekingVesk(110, false, this);
    mascot->setObjectName(QStringLiteral("peekingVesk"));
    column->addWidget(mascot, 0, Qt::AlignHCenter);

    auto *title = Kit::label(QStringLiteral("Ask ") + m_pond.name, TextStyle::display, Brand::Surface::ink, this, true, QFont::Bold);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setAlignment(Qt::AlignHCenter);
    column->addLayout(centred(title));

    auto *blurb = Kit::label(QStringLiteral("The vesk searches the pond's documents for every question, then answers from what it "
                                            "finds, with the passages it used."), TextStyle::body, Brand::Surface::softInk, this, true);
    blurb->setAlignment(Qt::AlignHCenter);
    blurb->setMaximumWidth(440);
    column->addLayout(centred(blurb));

    m_suggestionsHolder = new QWidget(this);
    m_suggestionsHolder->setObjectName(QStringLiteral("suggestionsHolder"));
    m_suggestionsHolder->setMaximumWidth(640);
    m_suggestionsHolder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *holder = new QVBoxLayout(m_suggestionsHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(centred(m_suggestionsHolder));
    refreshSuggestions();

    // The suggestions follow the graph while it grows.
    if (m_ponds) {
        connect(m_ponds, &PondsModel::ingestorsChanged, this, &ChatWelcome::watchIngestor);
        watchIngestor();
    }
}

void ChatWelcome::watchIngestor()
{
    if (!m_ponds)
        return;
    PondIngestor *ingestor = m_ponds->existingIngestor(m_pond);
    if (!ingestor)
        return;
    connect(ingestor, &PondIngestor::graphProgressChanged, this, &ChatWelcome::refreshSuggestions, Qt::UniqueConnection);
}

void ChatWelcome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshSuggestions();
}

void ChatWelcome::refreshSuggestions()
{
    // While the graph grows its writes hold the store: the names are read off the main thread then.
    const std::shared_ptr<PondStore> store = m_ponds ? m_ponds->storeOrNone(m_pond) : nullptr;
    PondIngestor *ingestor = m_ponds ? m_ponds->existingIngestor(m_pond) : nullptr;
    m_namesRead.request(
        StoreRead<QStringList>::busy(ingestor), [store] { return suggestionsIn(store.get()); },
        [this](QStringList names) { showSuggestions(names); });
}

void ChatWelcome::showSuggestions(const QStringList &names)
{
    if (names == m_names && (m_suggestions || names.isEmpty()))
        return;
    m_names = names;
    if (m_suggestions) {
        m_suggestions->hide();
        m_suggestions->deleteLater();
        m_suggestions = nullptr;
    }
    if (names.isEmpty())
        return;
    auto *flow = new QWidget(m_suggestionsHolder);
    flow->setObjectName(QStringLiteral("suggestions"));
    // The questions flow onto as many rows as they need; a name too long for one row is cut in the
    // middle on the button (the question asked keeps it whole).
    auto *rows = new WrapLayout(flow, 8);
    for (const QString &name : names) {
        const QString text = question(name);
        auto *button = chatCardButton(text, Brand::water50, flow);
        button->setObjectName(QStringLiteral("suggestion"));
        button->setProperty("question", text);
        // The face's own font (the style sheet's size and weight), before it is polished.
        QFont face = button->font();
        face.setPointSize(14);
        face.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(face);
        const int room = m_suggestionsHolder->maximumWidth() - 40;
        if (metrics.horizontalAdvance(text) > room) {
            const QString shortName = metrics.elidedText(name, Qt::ElideMiddle, room - metrics.horizontalAdvance(question(QString())));
            button->setText(question(shortName).replace(QLatin1Char('&'), QLatin1String("&&")));
            button->setToolTip(text);
        }
        connect(button, &QPushButton::clicked, this, [ask = m_ask, text] {
            if (ask)
                ask(text);
        });
        rows->addWidget(button);
    }
    m_suggestionsHolder->layout()->addWidget(flow);
    m_suggestions = flow;
}

QStringList ChatWelcome::suggestions(PondsModel *ponds, const PondInfo &pond)
{
    return suggestionsIn(ponds->storeOrNone(pond).get());
}

QStringList ChatWelcome::suggestionsIn(PondStore *store)
{
    // Names a reader asks about: people, organisations and places, and topics that run through
    // more than one document. Dates, amounts and words a single document leans on make poor
    // questions ("What do my documents say about package?").
    static const QSet<QString> named = {"Person", "Organization", "Company", "Place", "Location"};
    static const QSet<QString> topics = {"Topic", "Concept", "Subject", "Theme"};
    constexpr int wanted = 6;
    QStringList names;
    try {
        if (!store)
            return names;
        for (const GraphEntity &entity : store->entities(std::nullopt, QString(), 10 * wanted)) {
            if (names.size() >= wanted)
                break;
            if (named.contains(entity.type)) {
                names << entity.name;
                continue;
            }
            if (!topics.contains(entity.type))
                continue;
            // A lone lower-case word is a word of the text, not a subject of it.
            const QString name = entity.name.trimmed();
            if (!name.contains(QLatin1Char(' ')) && !name.isEmpty() && !name.front().isUpper())
                continue;
            QSet<qint64> documents;
            for (const Mention &mention : store->mentions(entity.id, 200))
                documents.insert(mention.documentId);
            if (documents.size() >= 2)
                names << entity.name;
        }
    } catch (...) {
        names.clear();
    }
    return names;
}

QString ChatWelcome::question(const QString &name)
{
    return QStringLiteral("What do my documents say about ") + name + QStringLiteral("?");
}

// ---- consent ------------------------------------------------------------------------------------

AskConsent::AskConsent(PondsModel *ponds, AnswerModels *models, PondInfo pond, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("askConsent"));
    setAttribute(Qt::WA_StyledBackground);
    Kit::setPanel(this, Brand::yellow50, 18, 2);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);

    auto *hand = new QLabel(QStringLiteral("✋"), this);
    hand->setProperty("symbol", QStringLiteral("hand.raised.fill"));
    Kit::setTextStyle(hand, TextStyle::title);
    Kit::setInk(hand, Brand::outline);
    row->addWidget(hand, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(Kit::label(QStringLiteral("This pond stays on your computer, so for now the vesk only searches it."), TextStyle::body, Brand::outline, this, true, QFont::DemiBold));
    column->addWidget(Kit::label(QStringLiteral("To get written answers, let File Veskaroon's own model read the passages each "
                                                "question finds. They're never stored and never used for training."), TextStyle::body, Brand::water600, this, true)); // on the yellow card

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *cloud = chatCardButton(QStringLiteral("Answer with File Veskaroon"), Brand::yellow50, this);
    cloud->setObjectName(QStringLiteral("consentCloud"));
    connect(cloud, &QPushButton::clicked, this, [this, ponds, pond] {
        ponds->setCloudAnswers(true, pond);
        emit chosen();
    });
    buttons->addWidget(cloud);

    const auto hosted = models ? models->hostedModels(pond) : std::vector<PondsModel::HostedModel>{};
    if (!hosted.empty()) {
        const PondsModel::HostedModel first = hosted.front();
        auto *button = chatCardButton(QStringLiteral("Answer with ") + first.name, Brand::green100, this);
        button->setObjectName(QStringLiteral("consentHosted"));
        button->setToolTip(QStringLiteral("Your trained model, hosted by File Veskaroon: it reads the passages each question finds."));
        connect(button, &QPushButton::clicked, this, [this, ponds, pond, first] {
            ponds->setHostedModel(first, pond);
            emit chosen();
        });
        buttons->addWidget(button);
    }
    const auto local = models ? models->localModels(pond) : std::vector<PondsModel::LocalModel>{};
    if (!local.empty()) {
        const PondsModel::LocalModel first = local.front();
        auto *button = chatCardButton(QStringLiteral("Use ") + first.trainedName + QStringLiteral(" on This Computer"), Brand::green100, this);
        button->setObjectName(QStringLiteral("consentLocal"));
        button->setToolTip(QStringLiteral("Your trained model, running in Ollama: nothing leaves this computer and it's free."));
        connect(button, &QPushButton::clicked, this, [this, ponds, pond, first] {
            ponds->setLocalModel(first, pond);
            emit chosen();
        });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);
}
