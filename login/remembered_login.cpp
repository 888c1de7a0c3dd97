/*
 * Keeps at most one remembered login row, a company and a user name, and stores it as a JSON
 * object with a fixed table name, column list and rows array. Saving builds that object from the
 * in-memory table and writes it through QSaveFile after creating the folder. Loading reads a
 * bounded number of bytes, parses them, and checks the exact keys, the table name, the column
 * definitions and each row text against the layout saving writes, throwing StorageError on any
 * mismatch. A missing file loads as no table rather than as an error.
 */
#include "remembered_login.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace login {
namespace {

const QString kFileName = QStringLiteral("vekmob.json");
const QString kCompany = QStringLiteral("company");
const QString kUserName = QStringLiteral("userName");
// Far above what two 200-character texts can take, even fully escaped.
constexpr qint64 kMaxFileBytes = 64 * 1024;

// The size counts UTF-16 units; a character made of two is never split.
QString cut(const QString& text) {
    qsizetype length = std::min<qsizetype>(text.size(), LoginTable::kTextSize);
    // Only a text that was cut can end in a lone high surrogate; dropping it keeps a surrogate
    // pair whole and leaves one unit fewer than the limit.
    if (length < text.size() && text[length - 1].isHighSurrogate()) --length;
    return text.left(length);
}

[[noreturn]] void notOurLayout(const QString& path, const QString& detail) {
    throw StorageError(QStringLiteral("\"%1\" holds no remembered login: %2").arg(path, detail));
}

QJsonArray columnDefinitions() {
    QJsonArray columns;
    for (const QString& name : {kCompany, kUserName})
        columns.append(QJsonObject{{QStringLiteral("name"), name},
                                   {QStringLiteral("type"), QStringLiteral("text")},
                                   {QStringLiteral("size"), LoginTable::kTextSize}});
    return columns;
}

QJsonArray rows(const LoginTable& table) {
    QJsonArray rows;
    if (const auto& row = table.row())
        rows.append(QJsonObject{{kCompany, row->company}, {kUserName, row->userName}});
    return rows;
}

void requireKeys(const QJsonObject& object, QStringList keys, const QString& what,
                 const QString& path) {
    QStringList present = object.keys();
    present.sort();
    keys.sort();
    if (present != keys)
        notOurLayout(path, QStringLiteral("%1 must hold exactly the keys %2")
                               .arg(what, keys.join(QStringLiteral(", "))));
}

void requireColumnDefinitions(const QJsonValue& columns, const QString& path) {
    // The whole array must equal what saving writes, so column order, key names, type and size
    // must all match, and any extra key in a column object fails.
    if (columns != QJsonValue(columnDefinitions()))
        notOurLayout(path, QStringLiteral("the columns must be company and userName, "
                                          "both text of 200 characters"));
}

QString rowText(const QJsonObject& row, const QString& column, const QString& path) {
    const QJsonValue value = row.value(column);
    if (!value.isString()) notOurLayout(path, QStringLiteral("%1 must be a text").arg(column));
    const QString text = value.toString();
    // Length counts UTF-16 units, as cut does, so any text that cut produced and saving wrote
    // passes this check on the next load.
    if (text.size() > LoginTable::kTextSize)
        notOurLayout(path, QStringLiteral("%1 is longer than %2 characters")
                               .arg(column)
                               .arg(LoginTable::kTextSize));
    return text;
}

std::optional<LoginRow> readRows(const QJsonValue& rows, const QString& path) {
    if (!rows.isArray()) notOurLayout(path, QStringLiteral("rows must be a list"));
    const QJsonArray list = rows.toArray();
    // A second row is refused outright, while an empty list means nothing is remembered and yields
    // no row.
    if (list.size() > 1) notOurLayout(path, QStringLiteral("it holds more than one row"));
    if (list.isEmpty()) return std::nullopt;
    if (!list.first().isObject()) notOurLayout(path, QStringLiteral("a row must be an object"));
    const QJsonObject row = list.first().toObject();
    requireKeys(row, {kCompany, kUserName}, QStringLiteral("a row"), path);
    return LoginRow{rowText(row, kCompany, path), rowText(row, kUserName, path)};
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    // Asking for one byte past the limit lets a file of exactly the limit pass and exposes a
    // longer one without reading it whole.
    QByteArray content = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw StorageError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    if (content.size() > kMaxFileBytes) notOurLayout(path, QStringLiteral("the file is too large"));
    return content;
}

QJsonObject parse(const QByteArray& content, const QString& path) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        notOurLayout(path,
                     QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject()) notOurLayout(path, QStringLiteral("the file must hold an object"));
    return document.object();
}

[[noreturn]] void cannotWrite(const QString& path, const QString& reason) {
    throw StorageError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
}

}  // namespace

void LoginTable::setCompany(const QString& company) { startedRow().company = cut(company); }
void LoginTable::setUserName(const QString& userName) { startedRow().userName = cut(userName); }
// Passing nullopt clears the row, so a loaded file with an empty rows list leaves the table with
// no row.
void LoginTable::replace(std::optional<LoginRow> row) { row_ = std::move(row); }

LoginRow& LoginTable::startedRow() {
    // The first setter called on an empty table creates the row, leaving the other field empty
    // until it is set.
    if (!row_) row_.emplace();
    return *row_;
}

QString rememberedLoginPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With no writable configuration location, the bare file name is used, which resolves against
    // the current working directory.
    if (folder.isEmpty()) return kFileName;
    return QDir(folder).filePath(kFileName);
}

void saveLoginTable(const LoginTable& table, const QString& path) {
    const QJsonObject content{{QStringLiteral("table"), QStringLiteral("dsLogin")},
                              {QStringLiteral("columns"), columnDefinitions()},
                              {QStringLiteral("rows"), rows(table)}};
    // A user's configuration folder may not exist yet on a fresh account.
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be created
    // stops the save.
    if (!QDir().mkpath(folder)) cannotWrite(path, QStringLiteral("the folder cannot be created"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) cannotWrite(path, file.errorString());
    file.write(QJsonDocument(content).toJson());
    // QSaveFile replaces the target only on a successful commit, so a failed save leaves any
    // earlier file as it was.
    if (!file.commit()) cannotWrite(path, file.errorString());
}

std::optional<LoginTable> loadLoginTable(const QString& path) {
    // An absent file means nothing is remembered; a file that exists but cannot be read or parsed
    // throws instead.
    if (!QFileInfo::exists(path)) return std::nullopt;
    const QJsonObject content = parse(readFile(path), path);
    requireKeys(content,
                {QStringLiteral("table"), QStringLiteral("columns"), QStringLiteral("rows")},
                QStringLiteral("the file"), path);
    // The table value must be exactly the text dsLogin; any other type or text is refused.
    if (content.value(QStringLiteral("table")) != QJsonValue(QStringLiteral("dsLogin")))
        notOurLayout(path, QStringLiteral("the table must be dsLogin"));
    requireColumnDefinitions(content.value(QStringLiteral("columns")), path);
    LoginTable table;
    table.replace(readRows(content.value(QStringLiteral("rows")), path));
    return table;
}

}  // namespace login
