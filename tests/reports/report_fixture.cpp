/*
 * Builds one shared test database for the report tests and fills it with a small, hand-made
 * slaughter day. instance() creates a single ReportDatabase on first use, and its constructor
 * writes every row before it sets up the TestTarget. fill() goes through an admin connection and
 * inserts rows in dependency order: city, companies and grants, parameters, production lines,
 * destinations and their reasons, lookup tables, ranchers and properties, orders and receipts,
 * lots, animals and finally anomaly events. The keys used here are the ones the header's constants
 * name.
 */
#include "reports/report_fixture.h"

namespace r5::reports::test {

using r5::data::Null;
using r5::data::Value;
using r5::test::insertRow;

namespace {

// Wraps an integer as a Value, so numeric cells in the brace lists are explicit int64 values next
// to the string cells.
Value n(std::int64_t v) { return Value(v); }

}  // namespace

ReportDatabase& ReportDatabase::instance() {
    // A function-local static is built once, on the first call, and lives until the program exits,
    // so fill() runs once and every test reads the same rows.
    static ReportDatabase db;
    return db;
}

ReportDatabase::ReportDatabase() {
    // The rows are written first, so they are already in place when the target is built from the
    // same logon and role password.
    fill();
    target_ = std::make_unique<r5::test::TestTarget>(db_.logon, r5::test::kRolePassword);
}

void ReportDatabase::fill() {
    r5::edb::AdminConnection db = db_.admin();
    // Every date column below gets this single day, kDataAbate; no row carries kDataSemLotes, so
    // that date has no lots at all.
    const Value d = Value(day(kDataAbate));
    // An SQL null, used for optional cells such as a missing SIF, priority, DIA or classification.
    const Value none = Value(Null{});

    insertRow(db, "KORVA_FIS.CIDADE(ID_CIDADE, NOME, UF)", {n(1), "Campo Grande", "MS"});
    // Company 1 classifies by band and prints the emission date; 2 has bands off;
    // 3 has no parameter row; 4 is not granted to the user.
    const char* emp = "KORVA_FIS.EMPRESA(CODIGO_EMPRESA, RAZAO_SOCIAL, SIF, CIDADE, UF)";
    insertRow(db, emp, {n(1), "Frigorífico Um", "1234", "Campo Grande", "MS"});
    insertRow(db, emp, {n(2), "Frigorífico Dois", "999", "Dourados", "MS"});
    insertRow(db, emp, {n(3), "Frigorífico Três", "777", "Corumbá", "MS"});
    insertRow(db, emp, {n(4), "Frigorífico Quatro", "555", "Bonito", "MS"});
    for (std::int64_t e : {1, 2, 3}) db.grantCompany(db_.logon.userName, e);
    const char* par =
        "KORVA_PEC.PARAMETROS(CODIGO_EMPRESA, UTILIZA_DESCLASSIFICACAO_BANDA, "
        "DATA_EMISSAO_RELATORIO)";
    // Columns are company, band-disqualification flag and emission-date flag: both flags are 1 for
    // company 1 and both are 0 for company 2.
    insertRow(db, par, {n(1), n(1), n(1)});
    insertRow(db, par, {n(2), n(0), n(0)});

    const char* lin =
        "KORVA_PCP.LINHA_PRODUCAO(ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, "
        "ATIVA, TIPO_PROCESSO, SIF, LOCAL_PRODUCAO)";
    insertRow(db, lin, {n(10), n(1), "Linha Bovinos", n(1), "M", "1234A", "Unidade Norte"});
    insertRow(db, lin, {n(13), n(1), "Zeta Linha", n(1), "M", none, none});
    insertRow(db, lin, {n(11), n(1), "Inativa", n(0), "M", none, none});
    insertRow(db, lin, {n(12), n(1), "Desossa", n(1), "D", none, none});
    insertRow(db, lin, {n(20), n(2), "Abate Dois", n(1), "M", none, none});
    insertRow(db, lin, {n(21), n(2), "Aaa Linha", n(1), "M", none, none});
    insertRow(db, lin, {n(30), n(3), "Abate Tres", n(1), "M", none, "Planta Sul"});
    insertRow(db, lin, {n(40), n(4), "AAA Proibida", n(1), "M", none, none});

    // Destinations: UE 1, CHN 2, MI 3 (no priority), GRX 4 (another kind), EUA 5.
    const char* des =
        "KORVA_PEC.DESTINO_ABATE(ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, "
        "PRIORIDADE, ATIVO)";
    // UE has priority 1, CHN 2 and EUA 3. MI has a null priority, and GRX has kind "X" with
    // priority 0.
    insertRow(db, des, {n(1), "UE", "União Europeia", "P", n(1), n(1)});
    insertRow(db, des, {n(2), "CHN", "China", "P", n(2), n(1)});
    insertRow(db, des, {n(3), "MI", "Mercado Interno", "P", none, n(1)});
    insertRow(db, des, {n(4), "GRX", "Graxaria", "X", n(0), n(1)});
    insertRow(db, des, {n(5), "EUA", "Estados Unidos", "P", n(3), n(1)});

    const char* mot = "KORVA_PEC.MOTIVO_DESCLASSIFICACAO(CODIGO, DESCRICAO)";
    // Reason codes are stored verbatim as text; event 7 below uses "XYZ", which has no row in this
    // table.
    insertRow(db, mot, {"I#D.I.A.", "Idade divergente"});
    insertRow(db, mot, {"S#D.I.A.", "Sexo divergente"});
    insertRow(db, mot, {"HEM", "Hematoma"});
    insertRow(db, mot, {"CTM", "Contusão"});
    // Age and sex reasons disqualify at UE; age is recorded but harmless at CHN.
    const char* dm =
        "KORVA_PEC.DESTINO_ABATE_MOTIVO(ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, "
        "DESCLASSIFICA)";
    // DESCLASSIFICA 1 marks a reason that disqualifies for that destination. CHN's age row is 0,
    // and HEM and CTM have no destination rows at all.
    insertRow(db, dm, {n(1), "I#D.I.A.", n(1)});
    insertRow(db, dm, {n(1), "S#D.I.A.", n(1)});
    insertRow(db, dm, {n(2), "I#D.I.A.", n(0)});

    const char* pc = "KORVA_PEC.PONTO_CONTROLE(SIGLA, DESCRICAO, ORDEM)";
    // ORDEM sets the sequence of control points: INS 1, FIN 2, POS 3.
    insertRow(db, pc, {"INS", "Inspeção", n(1)});
    insertRow(db, pc, {"FIN", "Final", n(2)});
    insertRow(db, pc, {"POS", "Pós", n(3)});
    insertRow(db, "KORVA_PEC.IDADE(ID_IDADE, DESCRICAO, DENTES)", {n(1), "0-12 meses", n(0)});
    insertRow(db, "KORVA_PEC.IDADE(ID_IDADE, DESCRICAO, DENTES)", {n(2), "12-24 meses", n(2)});
    const char* dia = "KORVA_PEC.DIA(ID_DIA, NUMERO_DIA)";
    // NUMERO_DIA is text with differing zero padding, so it is kept exactly as written rather than
    // as a number.
    insertRow(db, dia, {n(1), "000123"});
    insertRow(db, dia, {n(2), "4560"});
    insertRow(db, dia, {n(3), "0007"});

    insertRow(db, "KORVA_PEC.PECUARISTA(ID_PECUARISTA, NOME)", {n(1), "João Silva"});
    insertRow(db, "KORVA_PEC.PECUARISTA(ID_PECUARISTA, NOME)", {n(2), "Maria Souza"});
    const char* pro =
        "KORVA_PEC.PROPRIEDADE_RURAL(ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME, ID_CIDADE)";
    insertRow(db, pro, {n(1), n(1), "Fazenda Boa Vista", n(1)});
    insertRow(db, pro, {n(2), n(2), "Sítio Alegre", n(1)});

    // Orders: 100 one receipt, 101 two receipts, 102 none (its animals never appear).
    const char* ord =
        "KORVA_PEC.ORDEM_COMPRA_GADO(ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, "
        "ID_LINHA_PRODUCAO, ID_PECUARISTA, DATA_ORDEM, QUANTIDADE)";
    // Columns are order, company, line, rancher, date and quantity. Order 100 (3 head) gets one
    // receipt of 3, order 101 (2 head) gets two receipts of 1, and order 102 gets none.
    insertRow(db, ord, {n(100), n(1), n(10), n(1), d, n(3)});
    insertRow(db, ord, {n(101), n(1), n(10), n(2), d, n(2)});
    insertRow(db, ord, {n(102), n(1), n(10), n(1), d, n(1)});
    insertRow(db, ord, {n(200), n(2), n(20), n(2), d, n(2)});
    insertRow(db, ord, {n(300), n(3), n(30), n(1), d, n(1)});
    const char* rec =
        "KORVA_PEC.RECEBIMENTO_GADO(ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, "
        "DATA_RECEBIMENTO, QUANTIDADE)";
    insertRow(db, rec, {n(1), n(100), d, n(3)});
    insertRow(db, rec, {n(2), n(101), d, n(1)});
    insertRow(db, rec, {n(3), n(101), d, n(1)});
    insertRow(db, rec, {n(4), n(200), d, n(2)});
    insertRow(db, rec, {n(5), n(300), d, n(1)});

    const char* lot =
        "KORVA_PEC.LOTE_ABATE(ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, "
        "ID_PROPRIEDADE_RURAL, ID_DESTINO_ABATE, DATA, SEQUENCIA, NUMERO_LOTE, QUANTIDADE)";
    insertRow(db, lot, {n(1), n(100), n(1), n(1), d, n(2), n(5001), n(3)});
    insertRow(db, lot, {n(2), n(101), n(2), n(2), d, n(10), n(5002), n(2)});
    insertRow(db, lot, {n(3), n(102), n(1), n(3), d, n(3), n(5003), n(1)});
    insertRow(db, lot, {n(4), n(200), n(2), n(3), d, n(1), n(6001), n(2)});
    insertRow(db, lot, {n(5), n(300), n(1), n(1), d, n(1), n(7001), n(1)});

    // Animals: id, lot, sequence, ear tag, DIA, age, pen, final, final of band B.
    const char* reg =
        "KORVA_PEC.REGISTRO_ABATE(ID_REGISTRO_ABATE, ID_LOTE_ABATE, DATA_ABATE, "
        "SEQUENCIA_ABATE, NUMERO_BRINCO, ID_DIA, ID_IDADE, PROCEDENCIA_CURRAL, "
        "PROCEDENCIA_CLASSFINAL, PROCEDENCIA_CLASSFINAL_B)";
    // Animals 1 to 3 are in lot 1, 4 and 5 in lot 2, 6 in lot 3, 7 and 8 in lot 4, and 9 in lot 5.
    // Animal 2 has null DIA, age and classifications.
    insertRow(db, reg, {n(1), n(1), d, n(1), "BR001", n(1), n(1), n(1), n(1), n(2)});
    insertRow(db, reg, {n(2), n(1), d, n(2), "BR002", none, none, n(1), none, none});
    insertRow(db, reg, {n(3), n(1), d, n(3), "BR003", n(2), n(2), n(2), n(2), none});
    insertRow(db, reg, {n(4), n(2), d, n(4), "BR004", none, n(1), n(3), n(3), n(1)});
    insertRow(db, reg, {n(5), n(2), d, n(5), "BR005", n(3), n(2), n(4), n(4), none});
    insertRow(db, reg, {n(6), n(3), d, n(6), "BR006", none, n(1), n(1), n(1), none});
    insertRow(db, reg, {n(7), n(4), d, n(1), "BR007", none, n(1), n(3), n(3), n(1)});
    insertRow(db, reg, {n(8), n(4), d, n(2), "BR008", none, n(1), n(1), none, none});
    insertRow(db, reg, {n(9), n(5), d, n(1), "BR009", none, n(1), n(1), n(1), none});

    // Anomaly events: id, animal, band, reason, point. "POS" lies after "FIN".
    const char* his =
        "KORVA_PEC.HISTORICO_ANOMALIA(ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
        "BANDA, MOTIVO_DESCLASSIFICACAO, PONTO, DATA_HORA, ATIVO)";
    // Animal 2 has an age reason on band A, which disqualifies at UE, plus a HEM event at POS.
    // Animal 4 has the unknown reason "XYZ" and a sex reason at FIN. Event 10 uses band "AB", and
    // animals 5, 6 and 8 have no events.
    const std::vector<std::vector<Value>> events = {
        {n(1), n(1), "B", "HEM", "INS"},      {n(2), n(2), "A", "I#D.I.A.", "INS"},
        {n(3), n(2), "A", "CTM", "INS"},      {n(4), n(2), "B", "HEM", "POS"},
        {n(5), n(3), "A", "I#D.I.A.", "INS"}, {n(6), n(3), "B", "S#D.I.A.", "INS"},
        {n(7), n(4), "A", "XYZ", "INS"},      {n(8), n(4), "B", "I#D.I.A.", "INS"},
        {n(9), n(4), "B", "S#D.I.A.", "FIN"}, {n(10), n(7), "AB", "HEM", "INS"},
        {n(11), n(9), "A", "HEM", "INS"},
    };
    // Each row is copied by value, so the shared list stays as it is. Appending the date and ATIVO
    // = 1 to the five given cells makes up the seven columns of HISTORICO_ANOMALIA.
    for (auto e : events) {
        e.push_back(d);
        e.push_back(n(1));
        insertRow(db, his, e);
    }
}

}  // namespace r5::reports::test
