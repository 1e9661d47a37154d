/*
 * Runs the conversation with the assistant: it holds the message list, the input text and the
 * chosen model, module and program, and turns user actions into calls on a lazily built service
 * client. The requests are coroutines that can outlive the controller, so they keep results in
 * locals and check that it still exists before touching members. Messages carry ids, so that work
 * resumed after a wait can find its message again in a list that may have changed. Views learn of
 * the outcome through signals: state and list changes, input text, and notices for failures.
 */
#include "screens/assistant/ai_controller.h"

#include "platform/file_chooser.h"
#include "services/client/brevant_error_text.h"
#include "support/brevant_config.h"
#include "support/format_exception.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "support/whole_file.h"

#include <QSaveFile>
#include <QPointer>
#include <QRegularExpression>

namespace {

// The assistant's words: the service's own message, a format error's
// message, else that the service did not respond.
const BrevantErrorText::FailureArea &_failures()
{
    static const QString silent = QStringLiteral("O serviço IA não respondeu. Tente novamente.");
    // Both strings and area are static: the lambdas capture nothing and may still name silent, and
    // the returned reference stays valid after the call. The casts are tried in order and the
    // first match decides the text.
    static const BrevantErrorText::FailureArea area{
        [](const std::exception &error) -> std::optional<QString> {
            if (const auto *own = dynamic_cast<const BvAiException *>(&error))
                return FervText::tr(own->message());
            if (const auto *format = dynamic_cast<const FormatException *>(&error))
                return FervText::tr(format->message());
            if (dynamic_cast<const BvAiTransportException *>(&error))
                return FervText::tr(silent);
            return std::nullopt;
        },
        [] { return FervText::tr(silent); }};
    return area;
}

} // namespace

AiController::AiController(BrevantSession session, QObject *parent) : QObject(parent), _session(std::move(session))
{
    // The greeting is an ordinary message without an answer, which is why rate() and saveFile()
    // turn it down.
    _append(AiMessage{.text = greeting});
}

void AiController::_append(AiMessage message)
{
    // The counter goes on rising when clear() empties the list, so an id held across a wait cannot
    // match a newer message.
    message.id = ++_lastId;
    _messages.append(std::move(message));
}

// Returns null when the message has gone. The pointer leads into _messages, so use it before the
// list changes and look it up again after every co_await.
AiMessage *AiController::_find(quint64 id)
{
    for (AiMessage &message : _messages) {
        if (message.id == id)
            return &message;
    }
    return nullptr;
}

AiController::~AiController() = default;

void AiController::setHosts(QString host, QString feedbackHost)
{
    // The hosts are read when service() first builds the client, so set them before the first
    // request; a later call does not reach a client that already exists.
    _host = std::move(host);
    _feedbackHost = std::move(feedbackHost);
}

BvAiService &AiController::service()
{
    // Built on first use. Limits set before that moment are handed over here, since there was no
    // client to receive them.
    if (!_ai) {
        _ai = std::make_unique<BvAiService>(_host, _feedbackHost);
        if (_limits)
            _ai->setLimits(*_limits);
    }
    return *_ai;
}

// Level "0" gets the whole theme table. The others get a fixed list in the order shown, labelled
// from that table: level "2" yields Administrativo, Clientes, Geral. An empty or unknown level
// falls to the narrowest choice, Geral alone.
QList<AiController::Option> AiController::allowedModules() const
{
    const QList<Option> table = BrevantConfig::aiThemes();
    const auto label = [&table](const QString &key) {
        for (const Option &option : table) {
            if (option.first == key)
                return option;
        }
        // A key absent from the table serves as its own label, so the module stays selectable.
        return Option{key, key};
    };
    const QString current = level();
    if (current == u"0")
        return table;
    QStringList keys;
    if (current == u"1")
        keys = {QStringLiteral("Administrador"), QStringLiteral("Administrativo"), QStringLiteral("Geral"),
                QStringLiteral("Clientes")};
    else if (current == u"2")
        keys = {QStringLiteral("Administrativo"), QStringLiteral("Clientes"), QStringLiteral("Geral")};
    else
        keys = {QStringLiteral("Geral")};
    QList<Option> out;
    for (const QString &key : keys)
        out.append(label(key));
    return out;
}

QList<AiController::Option> AiController::models()
{
    return {{QStringLiteral("rapido"), QStringLiteral("Rápido")},
            {QStringLiteral("medio"), QStringLiteral("Médio")},
            {QStringLiteral("lento"), QStringLiteral("Lento")}};
}

QList<AiController::Option> AiController::programs()
{
    return {{QStringLiteral("Geral"), QStringLiteral("Geral")}, {QStringLiteral("kovra"), QStringLiteral("Kovra")}};
}

void AiController::setInput(const QString &text)
{
    // Stopping on equal text keeps a field that writes back what inputChanged gave it from setting
    // off another signal.
    if (_input == text)
        return;
    _input = text;
    Q_EMIT inputChanged(_input);
}

void AiController::setModel(const QString &model)
{
    _model = model;
    Q_EMIT changed();
}

void AiController::setProgram(const QString &program)
{
    _program = program;
    Q_EMIT changed();
}

void AiController::setModule(const QString &module)
{
    _module = module;
    Q_EMIT changed();
}

// Progress text belongs to a running request, so going idle drops it. Since changed() is emitted
// here, callers finish their other updates first.
void AiController::_setBusy(bool busy)
{
    _busy = busy;
    if (!busy)
        _progress.clear();
    Q_EMIT changed();
}

bool AiController::hasHtmlTag(const QString &text)
{
    // Needs a letter right after "<" and a ">" somewhere later, even on another line. "<b>"
    // matches, "a < b > c" does not, but "x <y and z> w" does.
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z].*>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    return tag.match(text).hasMatch();
}

// Cuts at the first heading that is followed by a colon, and the heading stays with the second
// part. "Total 5. Fontes: x" gives "Total 5. " and "Fontes: x"; without a heading the second part
// is empty. Joined again, the parts equal the input.
std::pair<QString, QString> AiController::splitSources(const QString &text)
{
    static const QRegularExpression marker(
        QStringLiteral("(fontes?\\s+e\\s+relev[âa]ncia|fontes?|refer[êe]ncias?)\\s*:"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = marker.match(text);
    if (!match.hasMatch())
        return {text, QString()};
    return {text.left(match.capturedStart()), text.mid(match.capturedStart())};
}

bool AiController::startsSentence(const QString &text, qsizetype position)
{
    // An out-of-range position is clamped, so the at(before - 1) reads below stay inside the text.
    qsizetype before = std::clamp<qsizetype>(position, 0, text.size());
    bool blank = false;
    while (before > 0 && (text.at(before - 1) == u' ' || text.at(before - 1) == u'\t')) {
        --before;
        blank = true;
    }
    if (before == 0)
        return true;
    const QChar last = text.at(before - 1);
    if (last == u'\n' || last == QChar::ParagraphSeparator || last == QChar::LineSeparator)
        return true;
    // Punctuation counts only with a blank after it. In "Fim. Ok" position 5 starts a sentence,
    // while in "3.5" position 2 does not.
    return blank && (last == u'.' || last == u'!' || last == u'?');
}

void AiController::_error(std::exception_ptr error)
{
    Q_EMIT notice(BrevantErrorText::forDisplay(error, _failures()));
}

// Resets the module and input, then loads the earlier questions. A failure is kept as text in
// _previousQuestionsError instead of raising a notice, and the list and the error replace each
// other so that both never show together.
QCoro::Task<> AiController::start()
{
    QPointer<AiController> self(this);
    _module = QStringLiteral("Geral");
    setInput({});
    std::exception_ptr failure;
    QStringList questions;
    try {
        QCoro::Task<QStringList> loading = service().topQuestions(_session, _model);
        QStringList loaded = co_await std::move(loading);
        questions = std::move(loaded);
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have been destroyed during the wait; from here on members are touched
    // only if it was not.
    if (!self)
        co_return;
    if (failure) {
        _previousQuestions.clear();
        _previousQuestionsError = QStringLiteral("Não foi possível carregar as perguntas anteriores.");
    } else {
        _previousQuestions = questions;
        _previousQuestionsError.reset();
    }
    Q_EMIT changed();
}

QCoro::Task<> AiController::send()
{
    const QString question = _input.trimmed();
    if (_busy || question.isEmpty())
        co_return;
    QPointer<AiController> self(this);
    // Set before setInput() emits its signal, so a slot that calls send() again returns at the
    // check above.
    _busy = true;
    _progress.clear();
    _lastQuestion = question;
    setInput({});
    _append(AiMessage{.fromUser = true, .text = question});
    ++_revision;
    Q_EMIT changed();
    Q_EMIT appended();

    std::exception_ptr failure;
    std::optional<BvAiResponse> answer;
    // The callback holds the guarded pointer, not this, because a status may arrive after the
    // controller has gone.
    const BvAiService::StatusCallback onStatus = [self](const QString &text) {
        if (!self)
            return;
        self->_progress = text;
        Q_EMIT self->changed();
    };
    try {
        QCoro::Task<BvAiResponse> asking = service().ask(_session, question, _model, _module, onStatus, _program);
        BvAiResponse got = co_await std::move(asking);
        answer = std::move(got);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        // The text is copied out before answer is moved into the message. The question is stored
        // beside it because rate() sends both.
        const QString text = answer->text.isEmpty() ? QStringLiteral("Resposta não disponível") : answer->text;
        _append(AiMessage{.text = text, .question = question, .answer = std::move(answer)});
        ++_revision;
        Q_EMIT appended();
    } else {
        // The unanswered question leaves the list only if it is still the last entry, and its text
        // returns to the input for another try.
        if (!_messages.isEmpty() && _messages.last().fromUser && _messages.last().text == question)
            _messages.removeLast();
        ++_revision;
        setInput(question);
        _error(failure);
    }
    // Comes last, so changed() finds the list and input already in their final state.
    _setBusy(false);
}

QCoro::Task<> AiController::clear()
{
    if (_busy)
        co_return;
    QPointer<AiController> self(this);
    _setBusy(true);
    std::exception_ptr failure;
    try {
        // The service clears its history first. If that fails, the visible conversation stays as
        // it was.
        QCoro::Task<> clearing = service().clearHistory(_session, _model, _module, _program);
        co_await std::move(clearing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _error(failure);
    } else {
        _messages.clear();
        _append(AiMessage{.text = greeting});
        ++_revision;
        _lastQuestion.clear();
        setInput({});
    }
    _setBusy(false);
}

// A like is sent at once; a dislike first asks for a comment, and cancelling that sends nothing. A
// blank comment is still accepted and goes out as empty text.
QCoro::Task<> AiController::rate(qsizetype index, bool like)
{
    if (index < 0 || index >= _messages.size() || !_messages[index].answer)
        co_return;
    // The answer is followed by its identity: a clear or a new question while
    // the comment is typed or the rating is sent moves it or takes it away.
    const quint64 id = _messages[index].id;
    QPointer<AiController> self(this);
    QString ideal;
    if (!like) {
        if (!_askComment)
            co_return;
        QCoro::Task<std::optional<QString>> asking = _askComment();
        // The code after this wait uses members without testing self, so it relies on whileAlive()
        // for the controller's lifetime.
        const std::optional<QString> comment = co_await whileAlive(this, std::move(asking));
        if (!comment)
            co_return;
        ideal = comment->trimmed();
    }
    const AiMessage *rated = _find(id);
    if (!rated) {
        Q_EMIT notice(FervText::tr(QStringLiteral("A resposta já não está na conversa: a avaliação não foi enviada.")));
        co_return;
    }
    // The rating refers to the SQL when the answer has some, else to the shown text. Both values
    // are copied because rated may dangle once the next wait begins.
    const QString answer = rated->answer->sql.isEmpty() ? rated->text : rated->answer->sql;
    const QString question = rated->question;
    std::exception_ptr failure;
    try {
        QCoro::Task<> rating = service().feedback(_session, answer, ideal, like, _module, _program, question);
        co_await std::move(rating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const bool unknown = failure && BvAiService::feedbackOutcome(failure) == WriteOutcome::unknown;
    // A definite failure leaves the message unrated, so the user can rate it again.
    if (failure && !unknown) {
        _error(failure);
        co_return;
    }
    // No operation reads the ratings back: one that may have been recorded
    // is shown as given, so it is not sent twice.
    const QString note = unknown ? QStringLiteral("O servidor não deu uma resposta clara: a avaliação pode ter sido "
                                                  "registada.")
        : like                   ? QStringLiteral("Obrigado pela sua avaliação.")
                                 : QStringLiteral("Obrigado pelo seu comentário. O feedback foi registado.");
    // Looked up a second time, since the list may have changed while the rating was being sent.
    AiMessage *message = _find(id);
    if (!message) {
        // Registered, but its answer has gone: the thanks show as a notice.
        Q_EMIT notice(FervText::tr(note));
        co_return;
    }
    message->rating = like ? AiMessage::Rating::Like : AiMessage::Rating::Dislike;
    message->note = note;
    ++_revision;
    Q_EMIT changed();
}

QCoro::Task<> AiController::saveFile(qsizetype index)
{
    if (index < 0 || index >= _messages.size() || !_messages[index].answer
        || !_messages[index].answer->fileBytes)
        co_return;
    // Copied whole, so the list may change while the file dialog is open.
    const BvAiResponse answer = *_messages[index].answer;
    // Decoding is strict: one illegal character fails the whole file instead of being skipped. It
    // happens before the dialog, so no path is asked for content that cannot be written.
    const auto decoded = QByteArray::fromBase64Encoding(answer.fileBytes->toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        _error(std::make_exception_ptr(FormatException(QStringLiteral("O ficheiro da resposta não é válido."))));
        co_return;
    }
    // Only the last part of the name the server sent is offered, never a path.
    const QString suggested = BvAiService::safeFileName(answer.fileName.value_or(QString()));
    const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
    QCoro::Task<std::optional<QString>> choosing =
        chooser->saveFile(suggested, QStringList(), FervText::tr(QStringLiteral("Guardar ficheiro da IA")));
    const std::optional<QString> path = co_await whileAlive(this, std::move(choosing));
    // No path means the choice was cancelled, which ends quietly without a notice.
    if (!path)
        co_return;
    // Whole or not at all: a write that fails on its last flush leaves no
    // partial file, and a file that was there stays as it was.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || !commitWhole(file, decoded.decoded)) {
        Q_EMIT notice(FervText::tr(QStringLiteral("Não foi possível guardar o ficheiro.")));
        co_return;
    }
    QStringList values;
    values.append(*path);
    Q_EMIT notice(FervText::format(QStringLiteral("Ficheiro guardado: {p0}"), values));
}
