#pragma once
// A small destination table in a throw-away embedded database, a session on it,
// and helpers that drive modal dialogs and message boxes from timers.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "dataaccess/connection.h"
#include "dataaccess/query.h"
#include "embeddeddb/database.h"
#include "embeddeddb/embedded_driver.h"

namespace r5::lookup::test {

inline constexpr const char* kRolePassword = "LOOKUPROLEPW";

// The report window's destination lookup statement.
inline const QString kDestinationSql =
    "SELECT 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo"
    "  FROM korva_pec.destino_abate d"
    " WHERE d.tipo_destino = 'P'"
    "   AND NOT EXISTS (SELECT 1 FROM korva.clausula_in c"
    "                    WHERE c.chave = 3 AND c.caracter = d.sigla)"
    " ORDER BY NVL(prioridade, 999)";

class LookupDatabase {
  public:
    LookupDatabase() {
        r5::edb::DatabaseOptions options;
        options.rolePassword = kRolePassword;
        options.userName = "lookup";
        options.hashStrength = r5::edb::HashStrength::MinimalForTests;
        logon_ = r5::edb::createDatabase(dir_.path() + "/db", options);
        r5::edb::registerEmbeddedDriver();
        r5::edb::AdminConnection admin(logon_.databasePath);
        struct Row {
            int id;
            const char* sigla;
            const char* descricao;
            const char* tipo;
            int prioridade;  // 0: none
            int ativo;
        };
        // Order by priority (none last), active only: UE CN HL OB US.
        const Row rows[] = {
            {1, "UE", "União Europeia", "P", 1, 1},  {2, "CN", "China", "P", 2, 1},
            {3, "US", "Estados Unidos", "P", 0, 1},  {4, "RU", "Rússia", "P", 3, 0},
            {5, "MI", "Mercado Interno", "I", 1, 1}, {6, "HL", "Halal_50%", "P", 4, 1},
            {7, "OB", "Mercado D'Oeste", "P", 5, 1},
        };
        for (const Row& r : rows) {
            admin.exec(
                "INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, "
                "TIPO_DESTINO, PRIORIDADE, ATIVO) VALUES (?, ?, ?, ?, ?, ?)",
                {std::int64_t{r.id}, r.sigla, r.descricao, r.tipo,
                 r.prioridade ? r5::data::Value(std::int64_t{r.prioridade}) : r5::data::Value(),
                 std::int64_t{r.ativo}});
        }
        connection.setDriverId(r5::edb::kEmbeddedDriverId);
        connection.setDatabase(logon_.databasePath);
        connection.setUserName(logon_.userName);
        connection.setPassword(logon_.password);
        connection.setAfterConnect([](r5::data::Connection& c) {
            r5::data::Query q(c);
            q.setText(QString("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
            q.execute();
        });
    }

    // Statements this session received so far.
    int statementCount() {
        r5::data::Query q(connection);
        q.setText("SELECT COUNT(*) FROM KORVA_SESSION.TRACE");
        return static_cast<int>(q.fetchAll().rows.at(0).at(0).toInt64());
    }

    r5::data::Connection connection;

  private:
    QTemporaryDir dir_;
    r5::edb::Logon logon_;
};

// Runs `script` on the modal widget once it is up; closes it (reject) after the
// deadline if the script did not. Assert on captured results after exec() returns.
template <typename Dialog>
void whenModal(std::function<void(Dialog*)> script, int deadlineMs = 10000) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (modal && modal->isVisible()) {
            script(modal);
            if (modal->isVisible()) {
                QTimer::singleShot(deadlineMs, modal, [modal] { modal->reject(); });
            }
            return;
        }
        if (timer->elapsed() < deadlineMs) QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Runs `action`; every message box it opens is recorded and closed.
inline QStringList messageBoxesDuring(const std::function<void()>& action) {
    QStringList texts;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts.append(box->text());
            box->done(QMessageBox::Ok);
        }
    });
    closer.start();
    action();
    closer.stop();
    return texts;
}

}  // namespace r5::lookup::test
