#pragma once
// The Qt Test programs' shared helpers now live in the test-support library: a fresh store per test,
// answering modal windows and message boxes, and reaching a screen's tables and fields.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include "clock.h"
#include "database.h"
#include "support/modal.h"
#include "support/screens.h"
