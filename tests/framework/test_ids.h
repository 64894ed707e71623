// Resource ids of the framework tests' own dialog templates.
#pragma once

#define IDD_EXCHANGE 200
#define IDC_NAME 101
#define IDC_NOTE 102
#define IDC_LIST 103

#define IDD_LIST 201

#define IDD_PLAIN 202
