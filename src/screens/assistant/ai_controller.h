#pragma once

#include "models/brevant_session.h"
#include "services/assistant/bv_ai_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One entry of the conversation.
struct AiMessage {
    enum class Rating { None, Like, Dislike };
    bool fromUser = false;
    QString text;
    QString question; // for an answer, the question it answers
    std::optional<BvAiResponse> answer;
    Rating rating = Rating::None;
    std::optional<QString> note; // the thank-you text once rated
    quint64 id = 0; // the message's identity in its conversation; a rating finds its answer by it
};

// The assistant chat's state and flows: the conversation, the busy flag and
// progress text, the option menus, previous questions, ratings and files.
// The view binds to it; tests drive it against the fake back end.
class AiController : public QObject {
    Q_OBJECT
public:
    using Option = std::pair<QString, QString>; // key, label
    // Asks for a dislike's comment: the text (trimmed), or none when cancelled.
    using CommentAsker = std::function<QCoro::Task<std::optional<QString>>()>;

    static inline const QString greeting = QStringLiteral("Olá, seja bem-vindo! Como posso ajudar você?");

    explicit AiController(BrevantSession session, QObject *parent = nullptr);
    ~AiController() override;

    // Hosts of the assistant and of the ratings, for a service not made yet
    // (tests); empty keeps the build settings.
    void setHosts(QString host, QString feedbackHost);
    void setLimits(BvAiLimits limits) { _limits = limits; }
    void setCommentAsker(CommentAsker asker) { _askComment = std::move(asker); }
    // Made at first use, kept for the controller's life.
    BvAiService &service();

    const BrevantSession &session() const { return _session; }
    const QList<AiMessage> &messages() const { return _messages; }
    // Goes up whenever the messages change, so the view redraws only then.
    int revision() const { return _revision; }
    bool busy() const { return _busy; }
    const QString &progress() const { return _progress; }
    const QString &lastQuestion() const { return _lastQuestion; }
    const QString &input() const { return _input; }
    const QStringList &previousQuestions() const { return _previousQuestions; }
    const std::optional<QString> &previousQuestionsError() const { return _previousQuestionsError; }
    const QString &model() const { return _model; }
    const QString &program() const { return _program; }
    const QString &module() const { return _module; }

    // The menus by the level read from the session's sign-in row. They are a
    // convenience only: the service decides what this user may ask whatever
    // the client offers.
    QString level() const { return BvAiService::accessLevel(_session); }
    bool administrator() const { return level() == u"0"; }
    QList<Option> allowedModules() const;
    static QList<Option> models();
    static QList<Option> programs();

    void setInput(const QString &text);
    void setModel(const QString &model);
    void setProgram(const QString &program);
    void setModule(const QString &module);
    // The text shown for the last question row, or the input of an earlier one.
    void putIntoInput(const QString &text) { setInput(text); }

    // Loads the previous questions (once per screen).
    QCoro::Task<> start();
    // Sends the input as a question.
    QCoro::Task<> send();
    QCoro::Task<> clear();
    QCoro::Task<> rate(qsizetype index, bool like);
    QCoro::Task<> saveFile(qsizetype index);

    // Whether an answer text is shown as HTML: a "<" and a letter, later a ">".
    static bool hasHtmlTag(const QString &text);
    // The text before the first sources marker ("Fontes:", "Fontes e
    // relevância:", "Referências:" ...), and the rest from the marker on.
    static std::pair<QString, QString> splitSources(const QString &text);
    // Whether a letter typed at `position` of `text` begins a sentence: the
    // text before it is empty, ends a line, or ends with ".", "!" or "?"
    // and a blank.
    static bool startsSentence(const QString &text, qsizetype position);

Q_SIGNALS:
    void changed();
    void inputChanged(const QString &text);
    // A new message was added: the view scrolls to the end.
    void appended();
    void notice(const QString &text);

private:
    void _setBusy(bool busy);
    void _error(std::exception_ptr error);
    void _append(AiMessage message);
    // The message with this identity, or null when it has left the conversation.
    AiMessage *_find(quint64 id);

    BrevantSession _session;
    QString _host;
    QString _feedbackHost;
    std::optional<BvAiLimits> _limits;
    std::unique_ptr<BvAiService> _ai;
    CommentAsker _askComment;
    QList<AiMessage> _messages;
    quint64 _lastId = 0;
    int _revision = 0;
    bool _busy = false;
    QString _progress;
    QString _lastQuestion;
    QString _input;
    QStringList _previousQuestions;
    std::optional<QString> _previousQuestionsError;
    QString _model = QStringLiteral("medio");
    QString _program = QStringLiteral("kovra");
    QString _module = QStringLiteral("Geral");
};
