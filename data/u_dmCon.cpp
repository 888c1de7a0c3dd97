/*
 * Defines the data-access object's construction and the query texts and columns it is built with.
 * The connections come from the built-in profiles and, being in a base class, exist before the
 * queries that take conVek. Both queries run on the company connection, not the directory one.
 * dsEmitent declares its columns, so a TableSource on it keeps them bound while closed;
 * dsAplicatieMob takes its columns from the result.
 */
#include "u_dmCon.h"

#include "data/builtin.h"

// Null until assigned; nothing in this file assigns it.
TdmCon* dmCon = nullptr;

namespace {

// Matches the application name case-insensitively by lowering both sides, and only rows whose
// activ flag is true.
QStringList aplicatieMobText() {
    return {QStringLiteral("select *"), QStringLiteral("from aplicatie_mob"),
            QStringLiteral("where lower(aplicatie_mob) = lower(:pAplicatieMob)"),
            QStringLiteral("  and activ"), QStringLiteral(";")};
}

// Both emitent and operator_parola compare with plain equality, so a name differing only in case
// finds no row.
QStringList emitentText() {
    return {QStringLiteral("select *"), QStringLiteral("from emitent"),
            QStringLiteral("where emitent = :pEmitent"),
            QStringLiteral("  and operator_parola = :pP")};
}

// The columns the company's user table must hold, in the order they bind.
pg::FieldDefs emitentFields() {
    using namespace pg;
    // Named so that each field's required flag reads as a word rather than a bare true.
    const bool required = true;
    return {
        textField("emitent", 100, required),
        textField("emitent_corect", 100),
        booleanField("este_emitent", required),
        booleanField("este_operator", required),
        booleanField("este_comisionar", required),
        booleanField("este_sofer", required),
        textField("operator_parola", 20),
        textField("cod_casier_pos", 10),
        textField("banca_eu_default", 100),
        textField("cont_banca_eu_default", 28),
        textField("casa", 50),
        textField("moneda", 3),
        textField("magazie_sursa_default", 5),
        textField("magazie_dest_default", 5),
        textField("functie", 30),
        textField("eu_punct_lucru", 50, required),
        textField("com_int", 25),
        textField("loc", 25),
        textField("nr_obiect", 20),
        textField("ci_nume", 30),
        textField("ci_serie", 3),
        textField("ci_nr", 25),
        dateField("ci_data_elib"),
        textField("ci_elib", 25),
        textField("cnp", 25),
        textField("transport_mijloc", 25),
        textField("transport_nr", 25),
        booleanField("da_nu_schimbare_pl", required),
        booleanField("da_nu_adaugare_partener", required),
        booleanField("da_nu_adaugare_articol", required),
        booleanField("da_nu_acces_la_politica_pret", required),
        booleanField("da_nu_modif_data_listare", required),
        booleanField("da_nu_acces_limita_creditare", required),
        booleanField("prez_of_stoc_fact_cl", required),
        booleanField("prez_of_stoc_av_exp", required),
        booleanField("prez_of_stoc_bte", required),
        booleanField("prez_of_stoc_bc", required),
        booleanField("pret_fact_cl_cu_tva", required),
        booleanField("da_nu_fact_pe_calc", required),
        booleanField("da_nu_modif_nr_fact_pe_calc", required),
        booleanField("da_nu_fact_autocopy", required),
        booleanField("da_nu_aviz_autocopy", required),
        booleanField("da_nu_modif_data_livrare", required),
        integerField("nr_zile_prezentare_doc"),
        dateField("data_ins", required),
        booleanField("da_nu_fact_ci_rosu"),
        textField("em_email_adr", 50),
        textField("tel_fix", 30),
        textField("tel_mobil", 30),
        floatField("proc_comisionar"),
        textField("em_outgoing_email_server", 50),
        integerField("em_outgoing_email_port"),
        booleanField("em_outgoing_email_secure", required),
        textField("em_outgoing_email_user", 50),
        textField("em_outgoing_email_psw", 50),
        booleanField("em_outlook", required),
        textField("lang", 15),
        textField("rol_web", 25),
        textField("rol_win", 25),
        textField("web_theme", 25),
        booleanField("discontinued", required),
        dateTimeField("data_export"),
        dateTimeField("data_import"),
        booleanField("vede_pret_stoc"),
    };
}

}  // namespace

// Each connection gets its object name and a fresh copy of its built-in profile.
TdmConConnections::TdmConConnections()
    : conVek(QStringLiteral("conVek"), builtin::companySettings()),
      conVekMob(QStringLiteral("conVekMob"), builtin::directorySettings()) {}

// Bases are built before members, so conVek is ready when the queries are constructed with it.
TdmCon::TdmCon(QObject* parent)
    : QObject(parent),
      dsAplicatieMob(QStringLiteral("dsAplicatieMob"), conVek, aplicatieMobText()),
      dsEmitent(QStringLiteral("dsEmitent"), conVek, emitentText(), emitentFields()) {
    // The object name matches the global pointer's name, so Qt lookups by name find this object.
    setObjectName(QStringLiteral("dmCon"));
}
