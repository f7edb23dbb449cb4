/*
 * libr5rastreabilidade.so - report "R5 - Rastreabilidade Abate Analítico".
 *
 * Use, on the host's user-interface thread:
 *   1. dlopen the library. Loading creates its global objects and, when the host
 *      has no QApplication, one owned by the library (a host with only a
 *      QCoreApplication is refused). Check R5_Failed() right after loading.
 *   2. DBSyncXE(NULL, NULL, settings) once: name=value lines "SERVER NAME",
 *      "USER NAME", "PASSWORD", "DEFAULT COMPANY" in the locale's 8-bit encoding.
 *      SERVER NAME "embedded:<dir>" selects the embedded database in <dir>;
 *      "postgresql:..." and Oracle service names are refused by this build.
 *   3. SetEmpresa(code), optionally.
 *   4. Ex_F_RRastreabilidadeAbateAnaliticoV6(NULL, modal) per report request.
 *   5. LibExit(), then dlclose. A second LibExit does nothing.
 *
 * Failures: no export throws or aborts. Each export clears the last failure when
 * it starts; when it fails, R5_Failed() returns 1 and R5_LastError() returns the
 * failure's message (UTF-8, valid until the next export call). Messages never
 * contain the connection's password or the deployment's passwords.
 *
 * Deployment settings (environment of the host process): KORVA_ROLE_PASSWORD
 * (a letter, then letters and digits) and KORVA_PDV_PASSWORD, or the file named by
 * KORVA_SETTINGS_FILE (name=value lines, owned by the user, mode 600).
 */
#ifndef R5RASTREABILIDADE_H
#define R5RASTREABILIDADE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Applies the connection settings and opens the database session (role,
 * language settings, default company). The first two arguments are ignored. */
void DBSyncXE(void* ignored1, void* ignored2, const char* settings);

/* Makes `codigo_empresa` the current session's company (until the next session). */
void SetEmpresa(double codigo_empresa);

/* Opens a new report window. Only the low 8 bits of `modal` are examined:
 * 0 shows it modeless and returns at once; anything else checks the server's
 * clock (at most three hours apart, else a warning and no window) and shows it
 * modally, returning when it has closed. The first argument is ignored. */
void Ex_F_RRastreabilidadeAbateAnaliticoV6(void* ignored, int modal);

/* Releases every object of the library, its windows and its database session. */
void LibExit(void);

/* 1 when the last call (or loading) failed, else 0. */
int R5_Failed(void);

/* The last call's failure message in UTF-8; "" when it succeeded. */
const char* R5_LastError(void);

/* Connects when needed and writes two lines into `buffer` (UTF-8, zero-terminated,
 * cut to `size` bytes): the server's date and time and the session's company.
 * Returns 0, or -1 on failure (see R5_LastError). */
int R5_CheckConnection(char* buffer, int size);

/* Called after each page that R5_ExportPdf has produced, with the pages so far. */
typedef void (*R5_PageProgress)(int pages, void* context);

/* Produces the report to the PDF file `pdfPath` (UTF-8) without showing any window, on
 * the session opened by DBSyncXE. `options` holds name=value lines (UTF-8; names ignore
 * letter case):
 *   DATE=YYYY-MM-DD          slaughter date (required)
 *   LINE=<id>                production line (required)
 *   LOT=<id>                 one slaughter lot; 0 or absent: all lots
 *   DESTINATIONS=<code>,...  only these destinations; absent: all
 *   SITUATION=0|1|2          "Conforme", "Não Conforme", all (default 2)
 *   AGE SUMMARY=0|1          print the summary by age bracket (default 1)
 * `progress` may be NULL. Returns the number of pages written, or -1 on failure (see
 * R5_LastError). */
int R5_ExportPdf(const char* options, const char* pdfPath, R5_PageProgress progress, void* context);

/* Called as R5_ExportRows writes rows, with the rows written so far and their total.
 * Returning 0 stops the export: it then fails ("Exportação cancelada") and leaves no file. */
typedef int (*R5_RowProgress)(int done, int total, void* context);
/* The file formats of R5_ExportRows. */
#define R5_SHEET_XLSX 1
#define R5_SHEET_CSV 2
/* Writes the report's rows (one per animal and band, with the lot's columns and every
 * printed column) to the file `path` (UTF-8) without showing any window, on the session
 * opened by DBSyncXE, with the options of R5_ExportPdf. `format` is R5_SHEET_XLSX (a
 * workbook whose second sheet holds the summaries) or R5_SHEET_CSV (UTF-8 with a byte order
 * mark, ";" between fields, numbers in the user's locale, CRLF line ends). The file is
 * written whole or not at all. `progress` may be NULL. Returns the number of rows written,
 * or -1 on failure (see R5_LastError). */
int R5_ExportRows(const char* options, const char* path, int format, R5_RowProgress progress,
                  void* context);
/* For hosts without an event loop of their own (such as r5-host): runs the user-interface
 * event loop until no window of the library is shown any more, then returns. Returns at
 * once when none is shown. A host with its own loop never needs it. */
void R5_RunEventLoop(void);

#ifdef __cplusplus
}
#endif

#endif
