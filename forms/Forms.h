// The form layer in one include. See forms/README.md.
#pragma once
#include "Actions.h"
#include "Application.h"
#include "Bars.h"
#include "Controls.h"
#include "Dpi.h"
#include "FileLists.h"
#include "Form.h"
#include "Handles.h"
