/*
 * Passes the parent on to QWidget; ending the dialog is left to derived contents.
 */
#include "app/BaseDialogFrame.h"

BaseDialogFrame::BaseDialogFrame(QWidget* parent) : QWidget(parent) {}
