/*
 * qor.h - every public header of libqor in one include: the shared records,
 * the three module APIs, the result records and the public API.
 */
#ifndef QOR_H
#define QOR_H

#include "qor_types.h"
#include "qor_tracking.h"
#include "qor_property.h"
#include "qor_recognition.h"
#include "qor_result.h"
#include "qor_api.h"

#endif /* QOR_H */
