// MailboxKind: which mailbox protocol a receive run speaks. The two sequences differ in the
// order of their steps, in log kinds and in how limits end the run, so the steps that behave
// differently take it as an argument.
#pragma once

enum class MailboxKind { Pop3, Imap };
