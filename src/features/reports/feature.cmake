# Reports, statements, the workbook export and import.
borvik_feature(reports DEPENDS auth ledger)
